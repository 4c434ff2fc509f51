// Folder names, archive names and path containment. Names that come from the catalogue,
// metadata files, TOC files or archives are data, never paths: they are used only when they
// pass the same rule as the core's safe folder names, plus no ":" (a drive or stream on
// Windows).

/** Lower-cases A-Z only, as the core compares names. */
export function asciiLower(value: string): string {
  return value.replace(/[A-Z]/g, (c) => String.fromCharCode(c.charCodeAt(0) + 32));
}

export function isSafeFolderName(name: unknown): name is string {
  return (
    typeof name === 'string' &&
    name !== '' &&
    !name.startsWith('.') &&
    !name.includes('\0') &&
    !name.includes('..') &&
    !/[\\/:]/.test(name)
  );
}

const ARCHIVE_STEM_LIMIT = 200;

/**
 * A name the download and save commands accept as it is: letters, digits, "-", "." and "_",
 * never "..", cut on the stem so that ".zip" stays.
 */
export function archiveFileName(id: string | number, nowMs: number, source: string): string {
  const stem = (source || '')
    .replace(/\.zip$/i, '')
    .replace(/[^A-Za-z0-9._-]/g, '_')
    .replace(/\.{2,}/g, '.')
    .replace(/^[._-]+|[._-]+$/g, '')
    .slice(0, ARCHIVE_STEM_LIMIT)
    .replace(/[._-]+$/g, '');
  const safeId = String(id).replace(/[^A-Za-z0-9_-]/g, '_');
  return `addon-${safeId}-${Math.floor(nowMs)}-${stem || 'addon'}.zip`;
}

/** The path with "." and ".." resolved, forward slashes, no trailing slash; null when relative. */
export function resolvePath(path: string): string | null {
  const forward = path.replace(/\\/g, '/');
  let root: string;
  let rest: string;
  const drive = /^([A-Za-z]):\//.exec(forward);
  if (drive) {
    root = `${drive[1]}:/`;
    rest = forward.slice(3);
  } else if (forward.startsWith('//')) {
    root = '//';
    rest = forward.slice(2);
  } else if (forward.startsWith('/')) {
    root = '/';
    rest = forward.slice(1);
  } else {
    return null;
  }
  const kept: string[] = [];
  for (const segment of rest.split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') kept.pop();
    else kept.push(segment);
  }
  return root + kept.join('/');
}

/** True when `child` is `parent` or lies below it, after resolving ".." in both. */
export function isPathInsideDirectory(child: string, parent: string): boolean {
  const c = resolvePath(child);
  const p = resolvePath(parent);
  if (c === null || p === null) return false;
  const cl = asciiLower(c);
  const pl = asciiLower(p).replace(/\/$/, '');
  return cl === pl || cl.startsWith(`${pl}/`);
}
