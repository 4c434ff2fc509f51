// Version comparison and the two update rules: "needs an update" (what a row shows) and
// "updatable" (what the Update All badge counts).
import { catalogVersionOf, fileNameOf, type InstalledAddon } from '../model';

/** The leading digits of a part without leading zeros ("" for 0). */
function part(value: string | undefined): string {
  const digits = /^\d+/.exec((value ?? '').trim());
  return digits ? digits[0].replace(/^0+/, '') : '';
}

/** Numeric comparison of the first three dot-separated parts; missing parts and non-numbers are 0. */
export function compareVersions(a: string, b: string): number {
  const pa = String(a ?? '').split('.');
  const pb = String(b ?? '').split('.');
  for (let i = 0; i < 3; i += 1) {
    // Compared as digit strings: date-like parts pass the precision of a double.
    const x = part(pa[i]);
    const y = part(pb[i]);
    if (x.length !== y.length) return x.length < y.length ? -1 : 1;
    if (x !== y) return x < y ? -1 : 1;
  }
  return 0;
}

export function isNewerVersion(candidate: string, current: string): boolean {
  return compareVersions(candidate, current) > 0;
}

function filenameDiffers(entry: InstalledAddon): boolean {
  const catalogFile = fileNameOf(entry);
  return Boolean(entry.storedFilename && catalogFile && entry.storedFilename !== catalogFile);
}

export function needsUpdate(entry: InstalledAddon): boolean {
  if (entry.repoImport) return Boolean(entry.repoNeedsUpdate);
  return (
    isNewerVersion(catalogVersionOf(entry), entry.localVersion) ||
    filenameDiffers(entry) ||
    entry.corrupted ||
    Boolean(entry.gitNeedsUpdate)
  );
}

/** A version without its leading "v"; empty for the values that say nothing ("0.0.0", "Custom"). */
function knownVersion(value: string | undefined): string {
  const cleaned = (value ?? '').trim().replace(/^v/i, '');
  return cleaned === '' || cleaned === '0.0.0' || cleaned.toLowerCase() === 'custom' ? '' : cleaned;
}

export function isUpdatable(entry: InstalledAddon): boolean {
  if (entry.disableUpdates) return false;
  if (entry.repoImport) return Boolean(entry.repoNeedsUpdate);
  const remote = catalogVersionOf(entry);
  if (!entry.id || !remote) return false;
  const catalog = knownVersion(remote);
  const local = knownVersion(entry.localVersion);
  const newer = catalog !== '' && local !== '' && isNewerVersion(catalog, local);
  return newer || filenameDiffers(entry) || entry.corrupted || Boolean(entry.gitNeedsUpdate);
}

export function countUpdatable(entries: Iterable<InstalledAddon>): number {
  let count = 0;
  for (const entry of entries) if (isUpdatable(entry)) count += 1;
  return count;
}
