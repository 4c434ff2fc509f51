// Classic tracking files: one pretty JSON file per CurseForge addon in AddOns/.brimvale-classic,
// named after the addon's id. The id is checked before it becomes part of a path, and the file
// is read back after writing.
import type { NativeFacade } from '@/native/facade';
import { isPlainFolderName, moduleNames } from './rules';

export const TRACKING_FOLDER = '.brimvale-classic';
export const FRESH_INSTALL_MS = 20000;
export const DEFAULT_IMAGE = 'public/default-image.jpg';

export type TrackingNative = Pick<
  NativeFacade,
  'readFile' | 'overwriteFile' | 'readDirAndFiles' | 'createHiddenFolder' | 'deleteFile' | 'fileExists' | 'pathJoin'
>;

export interface TrackingRecord {
  id: number;
  name: string;
  title: string;
  author: string;
  featured_image: string;
  version: string;
  filename: string;
  fileName: string;
  fileId: number;
  installDate: string;
  expansion: string;
  fileFingerprint: number | null;
  fileLength: number | null;
  releaseType: number | null;
  gameVersions: string[];
  modules: string[];
  dependencies: unknown[];
  lastUpdateCheck: string;
  disableUpdates: boolean;
  links: Record<string, unknown>;
  apiData: { name?: string; logo?: unknown; authors?: unknown; slug?: string; summary?: string };
  manuallyDetected?: boolean;
}

export class TrackingError extends Error {}

export function validTrackingId(id: unknown): number {
  const n = typeof id === 'string' && /^\d+$/.test(id) ? Number(id) : id;
  if (typeof n !== 'number' || !Number.isSafeInteger(n) || n <= 0) throw new TrackingError('Invalid addon id for tracking file');
  return n;
}

export function trackingDir(native: Pick<NativeFacade, 'pathJoin'>, addonsDir: string): string {
  return native.pathJoin(addonsDir, TRACKING_FOLDER);
}

export function trackingPath(native: Pick<NativeFacade, 'pathJoin'>, addonsDir: string, id: unknown): string {
  return native.pathJoin(addonsDir, TRACKING_FOLDER, `${validTrackingId(id)}.json`);
}

export function trackingText(record: TrackingRecord): string {
  return `${JSON.stringify(record, null, 2)}\n`;
}

const PENDING_SUFFIX = '.next';

/**
 * The copy a record is written to before the file itself. The core replaces a file whole, but
 * a file torn by an older version (which wrote in place) or changed by another program is then
 * read from the complete copy beside it, so no tracked addon is lost or taken for not installed.
 */
export function pendingPath(native: Pick<NativeFacade, 'pathJoin'>, addonsDir: string, id: unknown): string {
  return `${trackingPath(native, addonsDir, id)}${PENDING_SUFFIX}`;
}

/** The record in a text when it is a JSON object with the expected id. */
function recordIn(text: string, id: number): TrackingRecord | null {
  try {
    const parsed = JSON.parse(text) as unknown;
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
    return Number((parsed as { id?: unknown }).id) === id ? (parsed as TrackingRecord) : null;
  } catch {
    return null;
  }
}

async function writeVerified(native: TrackingNative, path: string, record: TrackingRecord): Promise<void> {
  await native.overwriteFile(path, trackingText(record));
  let back: unknown;
  try {
    back = JSON.parse(await native.readFile(path));
  } catch {
    back = null;
  }
  if ((back as { id?: unknown } | null)?.id !== record.id) throw new TrackingError('Classic addon tracking file could not be verified');
}

/** Writes the complete copy, then the file, each read back (a different id fails); the copy goes once the file is whole. */
export async function writeTracking(native: TrackingNative, addonsDir: string, record: TrackingRecord): Promise<void> {
  const path = trackingPath(native, addonsDir, record.id);
  const pending = pendingPath(native, addonsDir, record.id);
  await native.createHiddenFolder(trackingDir(native, addonsDir));
  await writeVerified(native, pending, record);
  await writeVerified(native, path, record);
  await native.deleteFile(pending).catch(() => undefined);
}

/** Removes a record and any copy of it left by an interrupted write. */
export async function deleteTracking(native: TrackingNative, addonsDir: string, id: number): Promise<void> {
  const pending = pendingPath(native, addonsDir, id);
  if (await native.fileExists(pending)) await native.deleteFile(pending);
  await native.deleteFile(trackingPath(native, addonsDir, id));
}

/** The stored record: null when there is none; throws when one exists but cannot be read. */
export async function readTracking(native: TrackingNative, addonsDir: string, id: number): Promise<TrackingRecord | null> {
  const path = trackingPath(native, addonsDir, id);
  const exists = await native.fileExists(path);
  const record = exists ? recordIn(await native.readFile(path), id) : null;
  if (record) return record;
  // A write cut short: the complete copy beside the file.
  const pending = pendingPath(native, addonsDir, id);
  const copy = (await native.fileExists(pending)) ? recordIn(await native.readFile(pending).catch(() => ''), id) : null;
  if (copy) return copy;
  if (!exists) return null;
  throw new TrackingError(`The tracking file of addon ${id} is unreadable`);
}

export interface InstalledClassic {
  id: number;
  title: string;
  author: string;
  featured_image: string;
  localVersion: string;
  storedFilename: string;
  corrupted: boolean;
  missingFolders: string[];
  modules: string[];
  websiteUrl: string;
  disableUpdates: boolean;
  fileId: number | null;
  releaseType: number | null;
  gameVersions: string[];
  record: TrackingRecord;
  trackingFile: string;
}

/** Folder names of a record: its modules (plain names only), else its name or title. */
export function recordFolders(record: Partial<TrackingRecord>): string[] {
  const named = moduleNames(record.modules).filter(isPlainFolderName);
  if (named.length) return named;
  const fallback = String(record.name ?? record.title ?? '');
  return isPlainFolderName(fallback) ? [fallback] : [];
}

export function entryOf(record: TrackingRecord, trackingFile: string, folders: ReadonlySet<string>): InstalledClassic {
  const modules = recordFolders(record);
  const missing = modules.filter((m) => !folders.has(m.toLowerCase()));
  const logo = record.apiData?.logo as { thumbnailUrl?: string; url?: string } | undefined;
  const slug = record.apiData?.slug;
  const website = String((record.links as { websiteUrl?: unknown } | undefined)?.websiteUrl ?? '') || (slug ? `https://www.curseforge.com/wow/addons/${slug}` : '');
  return {
    id: record.id,
    title: String(record.apiData?.name || record.title || record.name || 'Unknown Addon'),
    author: String(record.author || 'Unknown'),
    featured_image: String(record.featured_image || logo?.thumbnailUrl || logo?.url || DEFAULT_IMAGE),
    localVersion: String(record.version || '1.0.0'),
    storedFilename: String(record.fileName || record.filename || ''),
    corrupted: missing.length > 0,
    missingFolders: missing,
    modules,
    websiteUrl: website,
    disableUpdates: record.disableUpdates === true,
    fileId: Number.isSafeInteger(record.fileId) ? record.fileId : null,
    releaseType: typeof record.releaseType === 'number' ? record.releaseType : null,
    gameVersions: Array.isArray(record.gameVersions) ? record.gameVersions.map(String) : [],
    record,
    trackingFile,
  };
}

export interface ListOptions {
  nowMs: number;
  /** Ids being deleted (undo pending): not listed. */
  skip?: ReadonlySet<number>;
  log?: (...args: unknown[]) => void;
}

/**
 * The installed classic addons. Unreadable files are logged and skipped (never deleted); a
 * file whose folders are all gone is deleted unless it was written in the last 20 s.
 */
export async function listInstalled(native: TrackingNative, addonsDir: string, options: ListOptions): Promise<InstalledClassic[]> {
  const log = options.log ?? ((...args: unknown[]) => console.warn(...args));
  const [{ files }, { directories }] = await Promise.all([
    native.readDirAndFiles(trackingDir(native, addonsDir)),
    native.readDirAndFiles(addonsDir),
  ]);
  const folders = new Set(directories.map((d) => d.toLowerCase()));
  // Each tracked id once, whether its file or only the copy of an interrupted write is there.
  const ids = [...new Set(files.map((f) => /^(\d+)\.json(?:\.next)?$/.exec(f)?.[1]).filter((id): id is string => id !== undefined))];
  const out: InstalledClassic[] = [];
  for (const idText of ids) {
    const id = Number(idText);
    const file = `${idText}.json`;
    const path = native.pathJoin(addonsDir, TRACKING_FOLDER, file);
    let record: TrackingRecord | null;
    try {
      record = await readTracking(native, addonsDir, id);
      if (!record) continue;
    } catch (error) {
      log(`[Classic] Skipping the unreadable tracking file ${file}:`, error);
      continue;
    }
    if (record.manuallyDetected || options.skip?.has(record.id)) continue;
    const entry = entryOf(record, path, folders);
    if (entry.modules.length && entry.missingFolders.length === entry.modules.length) {
      const written = Date.parse(record.installDate ?? '');
      if (!(Number.isFinite(written) && options.nowMs - written < FRESH_INSTALL_MS)) {
        await deleteTracking(native, addonsDir, id).catch((error: unknown) => log(`[Classic] Could not delete ${file}:`, error));
      }
      continue;
    }
    out.push(entry);
  }
  return out.sort((a, b) => a.title.localeCompare(b.title));
}
