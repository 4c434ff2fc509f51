// Installs, updates, version changes, update checks and deletions of CurseForge addons for
// one Classic game directory. The install lock and registry are the addon engine's, handed
// in by the frame, so Classic and Default installs share the limit of three and the lock.
import type { NativeFacade } from '@/native/facade';
import { classicExpansion, type ClassicExpansion } from './expansions';
import type { CfAddon, CfFile } from './model';
import {
  NoFileError,
  archiveName,
  compatibleFiles,
  downloadProgress,
  isPlainFolderName,
  newerFile,
  orderFiles,
  pickForChannel,
  retryWait,
  installedFolders,
  moduleNames,
  targetVersionOf,
} from './rules';
import type { CurseForgeService } from './service';
import {
  TrackingError,
  deleteTracking,
  listInstalled,
  readTracking,
  recordFolders,
  trackingText,
  writeTracking,
  type InstalledClassic,
  type TrackingNative,
  type TrackingRecord,
} from './tracking';

export type ClassicNative = TrackingNative &
  Pick<
    NativeFacade,
    | 'resolveAddonsDir'
    | 'createFolder'
    | 'downloadZipFromUrl'
    | 'extractZip'
    | 'readDir'
    | 'stageAddonFoldersForUndo'
    | 'restoreStagedAddonFolders'
    | 'purgeStagedAddonFolders'
    | 'purgeStaleAddonUndo'
    | 'pathNormalize'
  >;

export interface Clock {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export interface JobRegistry {
  register(job: { id: string; addonKey: string; addonId: number; gameDir: string; folderNames: string[] }): { ok: true; key: string } | { ok: false; reason: 'full' | 'duplicate' };
  update(key: string, changes: { status?: 'registered' | 'downloading' | 'installing' | 'completed' | 'error'; progress?: number; step?: string }): void;
  remove(key: string): void;
}

export interface Downloads {
  addDownload(id: string, record: Record<string, unknown>): void;
  updateDownload(id: string, changes: Record<string, unknown>): void;
  removeDownload(id: string): void;
  completeDownload(id: string, fallback?: Record<string, unknown>): void;
}

export type ToastKind = 'success' | 'error' | 'warning' | 'info';
export type Toast = (message: string, type?: ToastKind, options?: { duration?: number; actionLabel?: string; onAction?: () => void; onExpire?: () => void }) => unknown;
export type Translate = (key: string, params?: Record<string, unknown>) => string;

export interface ClassicDeps {
  native: ClassicNative;
  service: CurseForgeService;
  lock: { run<T>(section: () => Promise<T>): Promise<T> };
  registry: JobRegistry;
  downloads: Downloads;
  toast: Toast;
  t: Translate;
  clock: Clock;
  /** Subscribes to `addon-download-progress`. */
  onDownloadProgress?: (handler: (event: { id: string; loaded: number; total: number | null; percent: number | null }) => void) => () => void;
  log?: (...args: unknown[]) => void;
}

export interface ClassicPlace {
  gameDir: string;
  expansion: string;
  serverName?: string;
  /** Failures are thrown, no toasts (silent updates, each step of Update All). */
  silent?: boolean;
  /** Starts the ids of download entries; silent updates use the prefix the downloads list knows as theirs. */
  jobIdPrefix?: string;
  onPermissionError?: (error: unknown) => void;
}

export const UNDO_MS = 10000;
export const INSTALL_LIMIT = 3;

export function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message : String(error);
}

export function isPermissionError(error: unknown): boolean {
  const code = (error as { code?: unknown } | null)?.code;
  const message = messageOf(error).toLowerCase();
  return code === 'PERMISSION_DENIED' || code === 'EPERM' || message.includes('permission denied') || message.includes('operation not permitted');
}

interface Job {
  key: string;
  downloadId: string;
}

type Mode = 'install' | 'update' | 'changeVersion';

export type ClassicEngine = ReturnType<typeof createClassicEngine>;

export function createClassicEngine(deps: ClassicDeps) {
  const { native, service, t, clock } = deps;
  const log = deps.log ?? ((...args: unknown[]) => console.warn(...args));
  const progressHandlers = new Map<string, (event: { loaded: number; total: number | null; percent: number | null }) => void>();
  deps.onDownloadProgress?.((event) => {
    if (event && typeof event.id === 'string') progressHandlers.get(event.id)?.(event);
  });
  /** Ids (per game directory) whose deletion can still be undone: kept out of the list. */
  const deleting = new Map<string, Set<number>>();
  const sleep = (ms: number) => new Promise<void>((resolve) => clock.setTimer(resolve, ms));
  const dirKey = (gameDir: string) => native.pathNormalize(gameDir).toLowerCase();
  const skipSet = (gameDir: string) => {
    let set = deleting.get(dirKey(gameDir));
    if (!set) deleting.set(dirKey(gameDir), (set = new Set()));
    return set;
  };
  /** Undo batches (per game directory) whose offer is still on screen: a stale purge keeps them. */
  const offered = new Map<string, Set<string>>();
  const offeredSet = (gameDir: string) => {
    let set = offered.get(dirKey(gameDir));
    if (!set) offered.set(dirKey(gameDir), (set = new Set()));
    return set;
  };

  function notify(place: ClassicPlace, message: string, type: ToastKind, options?: Parameters<Toast>[2]): void {
    if (!place.silent) deps.toast(message, type, options);
  }

  async function addonsDirOf(place: ClassicPlace): Promise<string> {
    if (!place.gameDir) throw new Error(t('toasts.gameDirectoryNotConfigured'));
    const addonsDir = await native.resolveAddonsDir(place.gameDir);
    const root = native.pathNormalize(place.gameDir).replace(/[\\/]+$/, '');
    const inside = native.pathNormalize(addonsDir);
    if (!inside.toLowerCase().startsWith(`${root.toLowerCase()}/`) && !inside.toLowerCase().startsWith(`${root.toLowerCase()}\\`)) {
      throw new Error(t('classic.errors.invalidPath'));
    }
    await native.createFolder(addonsDir);
    return addonsDir;
  }

  function expansionOf(place: ClassicPlace): ClassicExpansion {
    const expansion = classicExpansion(place.expansion);
    if (!expansion) throw new Error(`Unsupported game version: ${place.expansion}`);
    return expansion;
  }

  /** Registers the job and its downloads entry; null when it may not start (toasts say why). */
  function startJob(place: ClassicPlace, addon: Pick<CfAddon, 'id' | 'name' | 'logo'>): Job | null {
    const outcome = deps.registry.register({ id: `cf-${addon.id}`, addonKey: `cf:${addon.id}`, addonId: addon.id, gameDir: place.gameDir, folderNames: [] });
    if (!outcome.ok) {
      if (outcome.reason === 'full') notify(place, t('toasts.tooManyInstalls', { count: INSTALL_LIMIT }), 'warning');
      return null;
    }
    const downloadId = `${place.jobIdPrefix ?? 'classic-'}${addon.id}-${clock.now()}`;
    deps.downloads.addDownload(downloadId, {
      type: 'addon',
      name: addon.name,
      image: addon.logo?.thumbnailUrl || addon.logo?.url || 'public/default-image.jpg',
      serverName: place.serverName ?? '',
      status: 'downloading',
      progress: 0,
      step: t('classic.steps.preparing'),
      startTime: clock.now(),
    });
    return { key: outcome.key, downloadId };
  }

  function step(job: Job, text: string, progress?: number, status?: 'downloading' | 'installing'): void {
    deps.registry.update(job.key, { step: text, ...(progress != null ? { progress } : {}), ...(status ? { status } : {}) });
    deps.downloads.updateDownload(job.downloadId, { step: text, ...(progress != null ? { progress } : {}), ...(status ? { status } : {}) });
  }

  function finishJob(job: Job, error?: unknown): void {
    deps.registry.remove(job.key);
    if (error === undefined) {
      clock.setTimer(() => deps.downloads.completeDownload(job.downloadId), 600);
    } else {
      deps.downloads.updateDownload(job.downloadId, { status: 'error', step: messageOf(error) });
      clock.setTimer(() => deps.downloads.removeDownload(job.downloadId), 5000);
    }
  }

  /** Step 2: the files, with retries and back-off, then without the type filter; the addon's own merged in. */
  async function fetchFiles(job: Job, addon: CfAddon, expansion: ClassicExpansion): Promise<CfFile[]> {
    const carried = service.collectAddonFiles(addon);
    const maxRetries = carried.length ? 1 : 5;
    const base = carried.length ? 500 : 5000;
    let lastError: unknown = null;
    let attempts = 0;
    async function attempt(typeId: number | null, retryKey: string): Promise<CfFile[]> {
      for (let n = 1; n <= maxRetries; n += 1) {
        attempts += 1;
        try {
          const files = await service.getAddonFiles(addon.id, typeId);
          if (files.length) return files;
          if (n < maxRetries) step(job, t(retryKey, { attempt: n + 1, maxRetries }));
        } catch (error) {
          lastError = error;
          if (n < maxRetries) step(job, t('classic.steps.retryError', { attempt: n + 1, maxRetries }));
        }
        if (n < maxRetries) await sleep(retryWait(base, n));
      }
      return [];
    }
    step(job, t('classic.steps.fetching'));
    let files = await attempt(expansion.typeId, 'classic.steps.retryEmpty');
    if (!files.length) files = await attempt(null, 'classic.steps.retryNoFilter');
    const byId = new Map<number, CfFile>(files.map((f) => [f.id, f]));
    for (const own of carried) {
      const fetched = byId.get(own.id);
      if (!fetched) byId.set(own.id, own);
      else if (!fetched.fileName && own.fileName) byId.set(own.id, { ...fetched, fileName: own.fileName });
    }
    const merged = [...byId.values()];
    if (!merged.length) {
      if (lastError) {
        throw new Error(
          `Failed to fetch addon files after ${attempts} attempts: ${messageOf(lastError)}. This appears to be a CurseForge API issue - please try again in a few minutes.`,
        );
      }
      throw new Error(`No files available for ${expansion.key} after ${attempts} attempts. This may be a temporary CurseForge API issue - please try again in a few minutes.`);
    }
    return merged;
  }

  /** Downloads the file through each candidate address in turn; answers the archive path. */
  async function download(job: Job, addon: CfAddon, file: CfFile, stepKey: string): Promise<string> {
    step(job, t(stepKey), 0, 'downloading');
    const urls = await service.resolveDownloadUrls(addon.id, file);
    if (!urls.length) throw new Error('Download URL not available');
    const progressId = String(addon.id);
    progressHandlers.set(progressId, (event) => {
      const progress = downloadProgress(event, file.fileLength);
      deps.registry.update(job.key, { progress, status: 'downloading' });
      deps.downloads.updateDownload(job.downloadId, {
        status: 'downloading',
        progress,
        downloadedBytes: event.loaded,
        ...(event.total || file.fileLength ? { totalBytes: event.total || file.fileLength } : {}),
      });
    });
    let last: unknown = null;
    try {
      for (const url of urls) {
        try {
          return await native.downloadZipFromUrl(url, archiveName(addon.id, clock.now(), file.fileName), progressId);
        } catch (error) {
          last = error;
          log(`[CurseForge] Download from ${url} failed:`, error);
        }
      }
    } finally {
      progressHandlers.delete(progressId);
    }
    throw last ?? new Error('Download URL not available');
  }

  /** Both listings and the extraction under the install lock, so no folder is attributed to another addon. */
  async function extract(job: Job, addonsDir: string, archive: string, stepKey: string): Promise<{ before: string[]; after: string[] }> {
    step(job, t(stepKey), 90, 'installing');
    const visible = (names: string[]) => names.filter((n) => !n.startsWith('.'));
    try {
      return await deps.lock.run(async () => {
        const before = visible(await native.readDir(addonsDir));
        await native.extractZip(archive, addonsDir);
        let after = visible(await native.readDir(addonsDir));
        if (!after.length) {
          await sleep(250);
          after = visible(await native.readDir(addonsDir));
        }
        return { before, after };
      });
    } finally {
      await native.deleteFile(archive).catch((error: unknown) => log('[Classic] Could not delete the archive:', error));
    }
  }

  function recordFrom(addon: CfAddon, file: CfFile, folders: string[], previous: TrackingRecord | null, expansion: ClassicExpansion, gameVersions: string[]): TrackingRecord {
    const now = new Date(clock.now()).toISOString();
    const author = addon.authors?.[0]?.name || previous?.author || 'Unknown';
    return {
      id: addon.id,
      name: addon.name || previous?.name || '',
      title: addon.name || previous?.title || '',
      author,
      featured_image: addon.logo?.thumbnailUrl || addon.logo?.url || previous?.featured_image || 'public/default-image.jpg',
      version: file.displayName || file.fileName || '',
      filename: file.fileName || '',
      fileName: file.fileName || '',
      fileId: file.id,
      installDate: previous?.installDate || now,
      expansion: expansion.key,
      fileFingerprint: file.fileFingerprint ?? null,
      fileLength: file.fileLength ?? null,
      releaseType: file.releaseType ?? null,
      gameVersions,
      modules: folders,
      dependencies: Array.isArray(file.dependencies) ? file.dependencies : [],
      lastUpdateCheck: now,
      disableUpdates: previous?.disableUpdates === true,
      links: { ...(previous?.links ?? {}), ...(addon.links ?? {}) },
      apiData: {
        name: addon.name || previous?.apiData?.name,
        logo: addon.logo ?? previous?.apiData?.logo ?? null,
        authors: addon.authors ?? previous?.apiData?.authors ?? [],
        slug: addon.slug ?? previous?.apiData?.slug,
        summary: addon.summary ?? previous?.apiData?.summary,
      },
    };
  }

  /** Download, extraction, folders and tracking file for a chosen file. */
  async function installFile(job: Job, place: ClassicPlace, addon: CfAddon, file: CfFile, mode: Mode, previousKnown?: TrackingRecord | null): Promise<TrackingRecord> {
    const expansion = expansionOf(place);
    const addonsDir = await addonsDirOf(place);
    // An unreadable tracking file stops the install instead of being overwritten.
    const previous = previousKnown !== undefined ? previousKnown : await readTracking(native, addonsDir, addon.id);
    const archive = await download(job, addon, file, mode === 'changeVersion' ? 'classic.steps.downloadingFile' : 'classic.steps.downloading');
    const { before, after } = await extract(job, addonsDir, archive, mode === 'changeVersion' ? 'classic.steps.extractingAddon' : 'classic.steps.extracting');
    step(job, t('classic.steps.finalizing'), 100, 'installing');
    // Over an installed version nothing is new: the file's modules, else the folders tracked so far.
    const modules = [...moduleNames(file.modules), ...(previous ? recordFolders(previous) : [])];
    const folders = installedFolders({ before, after, modules, name: addon.name, slug: addon.slug }).filter(isPlainFolderName);
    if (!folders.length) throw new Error('Could not determine extracted addon folders');
    return recordFrom(addon, file, folders, previous, expansion, (file.gameVersions ?? []).map(String));
  }

  async function saveRecord(place: ClassicPlace, record: TrackingRecord): Promise<void> {
    await writeTracking(native, await addonsDirOf(place), record);
  }

  function failure(place: ClassicPlace, error: unknown, message: string): void {
    if (isPermissionError(error) && place.onPermissionError) place.onPermissionError(error);
    else notify(place, message, 'error');
  }

  /** Install (also import and reinstall): answers true when installed. */
  async function install(addon: CfAddon, place: ClassicPlace, options: { targetVersion?: string | null } = {}): Promise<boolean> {
    if (!place.gameDir) {
      notify(place, t('toasts.gameDirectoryNotConfigured'), 'error');
      return false;
    }
    const job = startJob(place, addon);
    if (!job) return false;
    try {
      const expansion = expansionOf(place);
      const addonsDir = await addonsDirOf(place);
      const previous = await readTracking(native, addonsDir, addon.id);
      const files = await fetchFiles(job, addon, expansion);
      const ordered = orderFiles(compatibleFiles(files, expansion, options.targetVersion));
      const file = pickForChannel(ordered, previous?.releaseType);
      if (!file) throw new NoFileError(`No compatible files found for ${expansion.key}`);
      const record = await installFile(job, place, addon, file, 'install', previous);
      await saveRecord(place, record);
      finishJob(job);
      notify(place, t('classic.toasts.installed', { addonName: addon.name }), 'success');
      return true;
    } catch (error) {
      finishJob(job, error);
      if (place.silent) throw error;
      failure(place, error, t('classic.toasts.installFailed', { addonName: addon.name, error: messageOf(error) }));
      return false;
    }
  }

  function addonOf(entry: InstalledClassic): CfAddon {
    const api = entry.record.apiData ?? {};
    return {
      id: entry.id,
      name: String(api.name || entry.title),
      slug: api.slug,
      summary: api.summary,
      logo: (api.logo as CfAddon['logo']) ?? null,
      authors: (api.authors as CfAddon['authors']) ?? [{ name: entry.author }],
      links: (entry.record.links as CfAddon['links']) ?? null,
    };
  }

  /** Files of one version: the first request that answers any; throws only when every request failed. */
  async function filesForVersion(id: number, expansion: ClassicExpansion, version: string): Promise<CfFile[]> {
    const listing = (files: CfFile[]) => files.filter((f) => (f.gameVersions ?? []).includes(version));
    // With the version, else with the type id, else unfiltered; each kept to the files listing the version.
    const requests: [number | null, string | null][] = [
      [expansion.typeId, version],
      [expansion.typeId, null],
      [null, null],
    ];
    let answered = false;
    let lastError: unknown = null;
    for (const [typeId, filter] of requests) {
      try {
        const files = listing(await service.getAddonFiles(id, typeId, filter));
        answered = true;
        if (files.length) return files;
      } catch (error) {
        lastError = error;
        log('[Classic] A files request failed:', error);
      }
    }
    if (!answered) throw lastError;
    return [];
  }

  /** The newer file for an entry, or null (updates disabled, nothing tracked, nothing newer). */
  async function findUpdate(entry: InstalledClassic, place: ClassicPlace): Promise<CfFile | null> {
    if (entry.disableUpdates || entry.fileId == null) return null;
    const expansion = expansionOf(place);
    const version = targetVersionOf(entry.gameVersions, expansion);
    const files = await filesForVersion(entry.id, expansion, version);
    return newerFile(files, entry.fileId, entry.releaseType, version);
  }

  /** Installs `file` over an installed entry, keeping its record; used by updates and version changes. */
  async function replaceWith(entry: InstalledClassic, file: CfFile, place: ClassicPlace, mode: Mode, gameVersions: string[]): Promise<void> {
    const addon = addonOf(entry);
    const job = startJob(place, addon);
    if (!job) throw new Error(t('classic.errors.busy', { name: entry.title }));
    try {
      const record = await installFile(job, place, addon, file, mode, entry.record);
      await saveRecord(place, { ...record, gameVersions });
      finishJob(job);
    } catch (error) {
      finishJob(job, error);
      throw error;
    }
  }

  /** Update one addon to the file the update check found (never an older one). */
  async function update(entry: InstalledClassic, place: ClassicPlace, found?: CfFile | null): Promise<boolean> {
    try {
      if (!entry.gameVersions.length) throw new Error('No game version information found for this addon');
      const file = found ?? (await findUpdate(entry, place));
      if (!file) throw new Error(`No compatible files found for version ${targetVersionOf(entry.gameVersions, expansionOf(place))}`);
      await replaceWith(entry, file, place, 'update', entry.gameVersions);
      notify(place, t('classic.toasts.updated', { name: entry.title }), 'success');
      return true;
    } catch (error) {
      if (place.silent) throw error;
      failure(place, error, t('classic.toasts.updateFailed', { name: entry.title, error: messageOf(error) }));
      return false;
    }
  }

  async function changeVersion(entry: InstalledClassic, version: string, place: ClassicPlace): Promise<boolean> {
    try {
      const expansion = expansionOf(place);
      let files: CfFile[];
      try {
        files = await filesForVersion(entry.id, expansion, version);
      } catch {
        throw new Error(`Unable to fetch files for version ${version}. Please try again in a moment.`);
      }
      if (!files.length) throw new Error(`No files available for version ${version}. This version may not exist or may have been removed.`);
      const ordered = orderFiles(files);
      const file = ordered.find((f) => f.releaseType === 1) ?? ordered.find((f) => f.releaseType === 2) ?? ordered[0];
      await replaceWith(entry, file as CfFile, place, 'changeVersion', [version]);
      notify(place, t('classic.toasts.versionChanged', { name: entry.title, version }), 'success');
      return true;
    } catch (error) {
      failure(place, error, t('classic.toasts.versionFailed', { error: messageOf(error) }));
      return false;
    }
  }

  async function toggleUpdates(entry: InstalledClassic, place: ClassicPlace): Promise<boolean | null> {
    try {
      const addonsDir = await addonsDirOf(place);
      const stored = (await readTracking(native, addonsDir, entry.id).catch(() => null)) ?? entry.record;
      if (!stored) throw new TrackingError('missing');
      const disableUpdates = !(stored.disableUpdates === true);
      await writeTracking(native, addonsDir, { ...stored, disableUpdates });
      notify(place, t(disableUpdates ? 'classic.toasts.updatesDisabled' : 'classic.toasts.updatesEnabled', { name: entry.title }), 'info');
      return disableUpdates;
    } catch (error) {
      log('[Classic] Toggle updates failed:', error);
      notify(place, t('classic.toasts.settingsFailed'), 'error');
      return null;
    }
  }

  /**
   * Delete with undo. Folders another tracked addon also lists stay, and no other addon's
   * tracking file is touched.
   */
  async function remove(entry: InstalledClassic, others: readonly InstalledClassic[], place: ClassicPlace, refresh: () => Promise<unknown>): Promise<void> {
    try {
      const addonsDir = await addonsDirOf(place);
      const shared = new Set(others.filter((o) => o.id !== entry.id).flatMap((o) => o.modules.map((m) => m.toLowerCase())));
      const present = new Set((await native.readDir(addonsDir)).map((n) => n.toLowerCase()));
      const folders = recordFolders(entry.record).filter((f) => present.has(f.toLowerCase()) && !shared.has(f.toLowerCase()));
      const deleted = t('classic.toasts.deleted', { name: entry.title });
      if (!folders.length) {
        await deleteTracking(native, addonsDir, entry.id);
        await refresh();
        notify(place, deleted, 'success');
        return;
      }
      const text = trackingText(entry.record);
      const staged = await native.stageAddonFoldersForUndo(addonsDir, folders);
      const skip = skipSet(place.gameDir);
      const batches = offeredSet(place.gameDir);
      skip.add(entry.id);
      batches.add(staged.undoId);
      await deleteTracking(native, addonsDir, entry.id).catch((error: unknown) => log('[Classic] Could not delete the tracking file:', error));
      await refresh();
      notify(place, deleted, 'success', {
        duration: UNDO_MS,
        actionLabel: t('classic.actions.undo'),
        onAction: () => {
          void (async () => {
            try {
              await native.restoreStagedAddonFolders(addonsDir, staged.undoId);
              batches.delete(staged.undoId);
              await writeTracking(native, addonsDir, JSON.parse(text) as TrackingRecord);
              skip.delete(entry.id);
              await refresh();
              notify(place, t('classic.toasts.restored', { name: entry.title }), 'success');
            } catch (error) {
              skip.delete(entry.id);
              batches.delete(staged.undoId);
              notify(place, t('classic.toasts.deleteFailed', { name: entry.title, error: messageOf(error) }), 'error');
            }
          })();
        },
        onExpire: () => {
          skip.delete(entry.id);
          batches.delete(staged.undoId);
          void native.purgeStagedAddonFolders(addonsDir, staged.undoId).catch((error: unknown) => log('[Classic] Purge failed:', error));
        },
      });
    } catch (error) {
      failure(place, error, t('classic.toasts.deleteFailed', { name: entry.title, error: messageOf(error) }));
    }
  }

  async function installed(place: ClassicPlace): Promise<InstalledClassic[]> {
    if (!place.gameDir) return [];
    const addonsDir = await native.resolveAddonsDir(place.gameDir);
    return listInstalled(native, addonsDir, { nowMs: clock.now(), skip: skipSet(place.gameDir), log });
  }

  /** On opening: purge undo batches of deletions no longer on offer (a deletion whose Undo is still on screen keeps its batch). */
  async function purgeStaleUndo(place: ClassicPlace): Promise<void> {
    if (!place.gameDir) return;
    try {
      await native.purgeStaleAddonUndo(await native.resolveAddonsDir(place.gameDir), [...offeredSet(place.gameDir)]);
    } catch (error) {
      log('[Classic] Stale undo purge failed:', error);
    }
  }

  /** Updates every due addon in turn; `onDone` hears each one that is through, either way. */
  async function updateAll(entries: readonly InstalledClassic[], updates: ReadonlyMap<number, CfFile>, place: ClassicPlace, onDone?: (id: number) => void): Promise<void> {
    const due = entries.filter((e) => !e.disableUpdates && updates.has(e.id));
    if (!due.length) {
      notify(place, t('classic.toasts.noUpdates'), 'info');
      return;
    }
    let ok = true;
    for (const entry of due) {
      try {
        await update(entry, { ...place, silent: true }, updates.get(entry.id));
      } catch (error) {
        ok = false;
        log(`[Classic] Update of ${entry.title} failed:`, error);
      }
      onDone?.(entry.id);
    }
    notify(place, t(ok ? 'classic.toasts.allUpdated' : 'classic.toasts.updateAllFailed'), ok ? 'success' : 'error');
  }

  return { install, update, updateAll, changeVersion, toggleUpdates, remove, installed, findUpdate, purgeStaleUndo, filesForVersion };
}
