// Path text helpers of the page. Pure functions of the text and the platform's separator:
// Windows paths use the backslash, everything else the forward slash.

export type PathSep = '\\' | '/';

const DRIVE_WITHOUT_SEP = /^([A-Za-z]):(?![\\/])/;
const BARE_DRIVE = /^[A-Za-z]:$/;

/** "C:foo" -> "C:/foo", "C:" -> "C:/". */
function fixDrive(p: string): string {
  return p.replace(DRIVE_WITHOUT_SEP, '$1:/');
}

/** Forward slashes with runs collapsed; a leading pair (network path) survives as a pair. */
function slashForm(p: string): string {
  const forward = fixDrive(p).replace(/\\/g, '/');
  if (/^\/\//.test(forward)) return `//${forward.replace(/^\/+/, '').replace(/\/+/g, '/')}`;
  return forward.replace(/\/+/g, '/');
}

export function sepFor(platform: string | undefined, userAgentHint = ''): PathSep {
  if (platform) return platform === 'windows' ? '\\' : '/';
  return /win/i.test(userAgentHint) ? '\\' : '/';
}

export function pathNormalize(p: string | null | undefined, sep: PathSep): string {
  if (!p) return '';
  const forward = slashForm(p);
  return sep === '\\' ? forward.replace(/\//g, '\\') : forward;
}

/** Joins the non-empty parts with the separator; no ".." handling, no absolute resolution. */
export function pathJoin(sep: PathSep, ...parts: (string | null | undefined)[]): string {
  const kept = parts.filter((part): part is string => typeof part === 'string' && part !== '');
  if (kept.length === 0) return '';
  let joined = kept[0] as string;
  for (const part of kept.slice(1)) {
    joined = `${joined.replace(/[\\/]+$/, '')}${sep}${part.replace(/^[\\/]+/, '')}`;
  }
  return pathNormalize(joined, sep);
}

/** The form stored in server records: forward slashes, whatever the platform. */
export function pathToStorage(p: string | null | undefined): string {
  return p ? slashForm(p) : '';
}

function stripTrailing(p: string): string {
  return p.replace(/[\\/]+$/, '');
}

/** The target relative to base (case-insensitive); a target outside base comes back unchanged. */
export function pathRelative(base: string, target: string, sep: PathSep): string {
  const b = stripTrailing(pathNormalize(base, sep));
  const t = stripTrailing(pathNormalize(target, sep));
  const bl = b.toLowerCase();
  const tl = t.toLowerCase();
  if (bl === tl) return '';
  if (tl.startsWith(bl + sep)) return t.slice(b.length).replace(/^[\\/]+/, '');
  return target;
}

export function pathIsAbsolute(p: string | null | undefined, sep: PathSep): boolean {
  const n = pathNormalize(p, sep);
  return /^[A-Za-z]:[\\/]/.test(n) || n.startsWith('/') || n.startsWith('\\\\');
}

export function pathDirname(p: string | null | undefined, sep: PathSep): string {
  if (!p) return '';
  const cut = Math.max(p.lastIndexOf('/'), p.lastIndexOf('\\'));
  if (cut < 0) return p;
  const head = p.slice(0, cut);
  if (BARE_DRIVE.test(head)) return head + sep;
  // The parent of "/games" is the root itself, not nothing.
  if (head === '' && cut === 0) return p[0] as string;
  return head;
}

/** The last two segments, for labels: "Interface/AddOns". */
export function pathShort(p: string | null | undefined, sep: PathSep): string {
  if (!p) return '';
  return p
    .split(/[\\/]+/)
    .filter((segment) => segment !== '')
    .slice(-2)
    .join(sep);
}
