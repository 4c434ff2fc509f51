// File work shared by installs and removals: the permission-repairing write, the recursive
// lock check, error classification, and the errors the engine raises itself.
import type { AddonNative } from '../deps';

/** An error of the engine's own, with a code the callers branch on like a command error's. */
export class AddonError extends Error {
  readonly code?: string;

  constructor(message: string, code?: string) {
    super(message);
    this.name = 'AddonError';
    if (code) this.code = code;
  }
}

function codeOf(error: unknown): string {
  return String((error as { code?: unknown })?.code ?? '');
}

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  const message = (error as { message?: unknown })?.message;
  return typeof message === 'string' ? message : '';
}

/** A permission failure of an install: opens the permission dialog instead of an error toast. */
export function isInstallPermissionError(error: unknown): boolean {
  const code = codeOf(error);
  const message = messageOf(error).toLowerCase();
  return (
    code === 'EPERM' ||
    code === 'PERMISSION_DENIED' ||
    message.includes('eperm') ||
    message.includes('operation not permitted') ||
    message.includes('permission denied')
  );
}

function isWritePermissionError(error: unknown): boolean {
  const code = codeOf(error);
  const message = messageOf(error).toLowerCase();
  return (
    code === 'EPERM' ||
    code === 'EACCES' ||
    code === 'PERMISSION_DENIED' ||
    ['eperm', 'operation not permitted', 'permission denied', 'access is denied'].some((m) => message.includes(m))
  );
}

export function isMissingFileError(error: unknown): boolean {
  const message = messageOf(error).toLowerCase();
  return codeOf(error) === 'ENOENT' || message.includes('enoent') || message.includes('no such file or directory');
}

/** Writes, and on a permission error repairs the file, then its folder, retrying after each. */
export async function writeWithRepair(native: AddonNative, path: string, contents: string, overwrite = true): Promise<void> {
  const write = () => (overwrite ? native.overwriteFile(path, contents) : native.writeFile(path, contents));
  try {
    await write();
    return;
  } catch (first) {
    if (!isWritePermissionError(first)) throw first;
    try {
      await native.fixFilePermissions(path);
      await write();
      return;
    } catch {
      try {
        await native.forceFixPermissions(native.pathDirname(path));
        await write();
        return;
      } catch {
        throw first;
      }
    }
  }
}

/** Files held open by another process anywhere below `folder` (relative paths). */
export async function lockedFilesBelow(native: AddonNative, folder: string, prefix = ''): Promise<string[]> {
  const locked = (await native.detectLockedFiles(folder)).map((name) => prefix + name);
  const { directories } = await native.readDirAndFiles(folder);
  for (const sub of directories) {
    locked.push(...(await lockedFilesBelow(native, native.pathJoin(folder, sub), `${prefix}${sub}/`)));
  }
  return locked;
}

/** The name of the entry in `names` that equals `wanted` ignoring ASCII case. */
export function findName(names: readonly string[], wanted: string): string | undefined {
  const lower = wanted.replace(/[A-Z]/g, (c) => c.toLowerCase());
  return names.find((name) => name.replace(/[A-Z]/g, (c) => c.toLowerCase()) === lower);
}
