// Catalogue installs and updates. The archive is downloaded by the core (streamed, checked to
// be a ZIP), extracted into a scratch folder of the job's own in the user data folder, and
// its main folder and TOC found there; only then does the install touch AddOns (replace.ts).
import { planCatalogLayout, tocBaseNames, type PlannedFolder } from './archiveLayout';
import { AddonError, findName, isInstallPermissionError, isMissingFileError, messageOf } from './fileOps';
import { BranchChoiceError, chooseBranch, parseGitHubUrl, type BranchChoice, type GitHubUrl } from '../github';
import { catalogMetadata, metadataFileName, parseMetadata } from '../detection/metadata';
import {
  DEFAULT_IMAGE,
  catalogVersionOf,
  fileNameOf,
  fileUrlOf,
  folderNamesOf,
  gitRefOf,
  includesFolder,
  lastUrlSegment,
  mainFolderOf,
  titleOf,
  variationIdsOf,
  variationParentOf,
  type CatalogAddon,
  type InstalledAddon,
} from '../model';
import { archiveFileName, asciiLower, isPathInsideDirectory } from '../names';
import { childrenOf, parentsOf } from '../detection/relations';
import type { JobStatus } from './installRegistry';
import { replaceFolders } from './replace';
import { notify, type AddonContext, type Runtime } from './runtime';
import { resolveAddonsDirOf } from '../detection/scan';
import { compareVersions } from '../detection/versions';

export const STALE_LEFTOVER_MS = 900_000;
export const FINISHED_MOVE_MS = 600;
export const ERROR_ENTRY_MS = 5000;
export const SCRATCH_FOLDER = 'addon-jobs';

/** Share of the progress bar each phase ends at. */
const BAR = { download: 60, verify: 70, install: 85, cleanup: 95, done: 100 };

export interface InstallOptions {
  isReinstall?: boolean;
  skipConfirmation?: boolean;
}

export function imageOf(rt: Runtime, record: CatalogAddon): string {
  if (record.featured_image) return record.featured_image;
  if (typeof record.featured_media === 'number' && record.featured_media > 0) {
    return rt.service.mediaUrl(record.featured_media) ?? DEFAULT_IMAGE;
  }
  return DEFAULT_IMAGE;
}

export function postTypeOf(record: CatalogAddon, expansion: string): string {
  return typeof record.type === 'string' && record.type ? record.type : `${expansion}-addons`;
}

export function githubUrlOfRecord(record: CatalogAddon): GitHubUrl | null {
  const link = String(record.custom_fields?.website_link ?? '');
  return link ? parseGitHubUrl(link) : null;
}

/** Branch choice with its failure in the user's language. */
export async function chooseBranchFor(
  rt: Runtime,
  url: GitHubUrl,
  options: { gitRef?: string; preferredRef?: string; expansion?: string },
): Promise<BranchChoice> {
  try {
    return await chooseBranch(rt.github, url, options);
  } catch (error) {
    if (error instanceof BranchChoiceError) throw new AddonError(rt.t('toasts.branchUndetermined'));
    throw error;
  }
}

export function scratchRoot(rt: Runtime): string {
  const userData = rt.native.getUserDataPath();
  if (!userData) throw new AddonError(rt.t('toasts.userDataUnknown'), 'ENOENT');
  return rt.native.pathJoin(userData, SCRATCH_FOLDER);
}

/** Removes archives and scratch folders that earlier runs left behind (15 minutes or older). */
export async function cleanLeftovers(rt: Runtime): Promise<void> {
  const { native } = rt;
  const userData = native.getUserDataPath();
  if (!userData) return;
  const old = async (path: string) => {
    const mtime = await native.getFileMtimeMs(path).catch(() => null);
    return typeof mtime === 'number' && rt.clock.now() - mtime >= STALE_LEFTOVER_MS;
  };
  try {
    const { files } = await native.readDirAndFiles(userData);
    for (const file of files) {
      if (!/\.zip$/i.test(file) || asciiLower(file).startsWith('brimvale-setup-')) continue;
      const path = native.pathJoin(userData, file);
      if (await old(path)) await native.deleteFile(path).catch(() => undefined);
    }
    const scratch = native.pathJoin(userData, SCRATCH_FOLDER);
    for (const dir of await native.readDir(scratch)) {
      const path = native.pathJoin(scratch, dir);
      if (await old(path)) await native.deleteFolder(path).catch(() => undefined);
    }
  } catch (error) {
    console.warn('[Brimvale] Could not clear old downloads:', error);
  }
}

/** Feeds a download entry and the job's registry record at once. */
export class JobProgress {
  private artificial: unknown;

  constructor(
    private readonly rt: Runtime,
    readonly downloadId: string,
    readonly jobKey: string,
  ) {}

  set(changes: { progress?: number; step?: string; status?: JobStatus; downloadedBytes?: number; totalBytes?: number }): void {
    this.rt.downloads.updateDownload(this.downloadId, changes);
    const { downloadedBytes: _d, totalBytes: _t, ...jobChanges } = changes;
    this.rt.registry.update(this.jobKey, jobChanges);
  }

  /** Jumps to 10 % of the download share, then +2 % a second up to 90 %, while nothing better is known. */
  startArtificial(): void {
    let share = 10;
    const tick = () => {
      this.set({ progress: Math.round((share * BAR.download) / 100) });
      share = Math.min(90, share + 2);
      this.artificial = this.rt.clock.setTimer(tick, 1000);
    };
    tick();
  }

  stopArtificial(): void {
    if (this.artificial !== undefined) this.rt.clock.clearTimer(this.artificial);
    this.artificial = undefined;
  }
}

interface Family {
  parent: CatalogAddon;
  variationIds: number[];
  installedMember?: InstalledAddon;
}

async function familyOf(rt: Runtime, record: CatalogAddon, ctx: AddonContext): Promise<Family> {
  const installed = Object.values(ctx.installed ?? {});
  const parentId = variationParentOf(record);
  let parent = record;
  if (parentId !== null) {
    const loaded = ctx.catalog?.find((r) => r.id === parentId);
    try {
      parent = loaded ?? (await rt.catalog.fetchAddonById(ctx.expansion, parentId)) ?? record;
    } catch (error) {
      console.warn('[Brimvale] Parent addon unavailable; installing as standalone:', error);
    }
  }
  const variationIds = variationIdsOf(parent);
  const ids = new Set([parent.id, ...variationIds]);
  const installedMember = installed.find((entry) => ids.has(entry.id) && !entry.repoImport);
  return { parent, variationIds, installedMember };
}

function lookupIn(ctx: AddonContext) {
  const records = [...(ctx.catalog ?? []), ...Object.values(ctx.installed ?? {})];
  return (id: number) => records.find((r) => r.id === id);
}

/** Installed children of the family that the install would disturb. */
function childrenAtRisk(family: Family, ctx: AddonContext): CatalogAddon[] {
  const installed = Object.values(ctx.installed ?? {});
  const lookup = lookupIn(ctx);
  const members = [family.parent, ...family.variationIds.map(lookup).filter((r): r is CatalogAddon => Boolean(r))];
  const found = new Map<number, CatalogAddon>();
  for (const member of members) {
    for (const child of childrenOf(member, installed, lookup)) {
      if (parentsOf(child, installed, lookup).some((p) => p.id === member.id)) found.set(child.id, child);
    }
  }
  return [...found.values()];
}

async function readOldMetadata(rt: Runtime, addonsDir: string, listing: readonly string[], main: string) {
  const folder = findName(listing, main);
  if (!folder) return undefined;
  for (const name of [metadataFileName(folder), '.brimvale']) {
    const path = rt.native.pathJoin(addonsDir, folder, name);
    try {
      if (await rt.native.fileExists(path)) return parseMetadata(await rt.native.readFile(path));
    } catch {
      // unreadable counts as absent
    }
  }
  return undefined;
}

interface Downloaded {
  archive: string;
  github?: { url: GitHubUrl; gitRef: string; fingerprint?: string };
}

async function downloadCatalogArchive(rt: Runtime, record: CatalogAddon, progress: JobProgress): Promise<Downloaded> {
  const url = fileUrlOf(record);
  const name = archiveFileName(record.id, rt.clock.now(), lastUrlSegment(url) || 'addon');
  const unwatch = rt.progress.watch(progress.downloadId, (event) => {
    const percent = typeof event.percent === 'number' ? event.percent : 10;
    progress.set({
      progress: Math.round((Math.min(90, percent) / 90) * BAR.download),
      downloadedBytes: event.loaded,
      totalBytes: event.total ?? 0,
    });
  });
  try {
    return { archive: await rt.native.downloadZipFromUrl(url, name, progress.downloadId) };
  } finally {
    unwatch();
  }
}

async function downloadFromGitHub(
  rt: Runtime,
  url: GitHubUrl,
  record: CatalogAddon,
  ctx: AddonContext,
  preferredRef: string | undefined,
  progress: JobProgress,
): Promise<Downloaded> {
  const choice = await chooseBranchFor(rt, url, { gitRef: gitRefOf(record), preferredRef, expansion: ctx.expansion });
  // Taken before the download: if the branch moves meanwhile, the recorded fingerprint is the
  // older one and the next check offers an update, instead of hiding one.
  let fingerprint: string | undefined;
  try {
    fingerprint = (await rt.github.fingerprint(url.owner, url.repo, choice.gitRef))?.value || undefined;
  } catch (error) {
    console.warn('Failed to fetch GitHub fingerprint:', error);
  }
  progress.startArtificial();
  try {
    const archive = await rt.github.downloadZipball(url.owner, url.repo, choice.gitRef);
    return { archive, github: { url, gitRef: choice.gitRef, fingerprint } };
  } finally {
    progress.stopArtificial();
  }
}

/** Other installed addons' folders: a fallback name never takes one, a removal never touches one. */
function foreignFolders(ctx: AddonContext, familyIds: Set<number>): string[] {
  return Object.values(ctx.installed ?? {})
    .filter((entry) => !familyIds.has(entry.id))
    .flatMap((entry) => folderNamesOf(entry));
}

export function createCatalogInstaller(rt: Runtime) {
  const { native, t } = rt;

  async function failEarly(ctx: AddonContext, message: string, type: 'error' | 'warning' = 'error'): Promise<false> {
    if (ctx.silent) throw new AddonError(message);
    rt.showToast(message, type);
    return false;
  }

  async function installAddon(record: CatalogAddon, options: InstallOptions, ctx: AddonContext): Promise<boolean> {
    ctx.closeDeleteConfirmation?.();
    const title = titleOf(record);
    if (!ctx.gameDir) return failEarly(ctx, t('toasts.gameDirectoryNotConfigured'));
    if (!fileUrlOf(record) && !githubUrlOfRecord(record)) return failEarly(ctx, t('toasts.sourceUrlNotFound'));
    const main = mainFolderOf(record);
    if (!main) return failEarly(ctx, t('toasts.mainFolderNotFound', { title }));
    const { gameFolder, addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    if (!isPathInsideDirectory(addonsDir, gameFolder)) return failEarly(ctx, t('toasts.invalidGameDirectory'));
    try {
      await native.ensureAddonsFolder(gameFolder);
    } catch (error) {
      return failEarly(ctx, t('toasts.failedToInstallAddonGeneric', { error: messageOf(error) || t('toasts.couldNotCreateAddonsFolder') }));
    }

    const registered = rt.registry.register({
      id: String(record.id),
      addonKey: `id:${record.id}`,
      addonId: record.id,
      gameDir: ctx.gameDir,
      folderNames: folderNamesOf(record),
    });
    if (!registered.ok) {
      // The same addon already being installed here: this request is that one.
      if (registered.reason === 'duplicate') return false;
      return failEarly(ctx, t('toasts.tooManyInstalls', { count: 3 }), 'warning');
    }

    const downloadId = `${ctx.jobIdPrefix ?? 'addon'}-${record.id}-${rt.clock.now()}`;
    const progress = new JobProgress(rt, downloadId, registered.key);
    let archive: string | undefined;
    let scratch: string | undefined;
    try {
      if (rt.registry.size <= 1) await cleanLeftovers(rt);
      rt.downloads.addDownload(downloadId, {
        type: 'addon',
        name: title,
        image: imageOf(rt, record),
        serverName: ctx.serverName,
        status: 'downloading',
        progress: 0,
        step: t('addons.steps.pleaseWait'),
        downloadedBytes: 0,
        totalBytes: 0,
      });
      rt.registry.update(registered.key, { status: 'downloading', step: t('addons.steps.pleaseWait') });
      const gh = githubUrlOfRecord(record);
      if (gh) notify(rt, ctx, t('toasts.githubDownloadsSlow'), 'info');

      const family = await familyOf(rt, record, ctx);
      if (!options.isReinstall && !options.skipConfirmation && family.installedMember) {
        const children = childrenAtRisk(family, ctx);
        if (children.length > 0) {
          rt.downloads.removeDownload(downloadId);
          ctx.onDeleteConfirmation?.({ mode: 'installation', addon: family.installedMember, record, parents: [], children });
          return false;
        }
      }

      let downloaded: Downloaded | undefined;
      if (gh) {
        // The branch the installed copy came from, read before anything of it changes.
        const installedEntry = Object.values(ctx.installed ?? {}).find((entry) => entry.id === record.id);
        const recorded = (await readOldMetadata(rt, addonsDir, await native.readDir(addonsDir), main))?.gitRef;
        try {
          downloaded = await downloadFromGitHub(rt, gh, record, ctx, recorded || installedEntry?.localGitRef, progress);
        } catch (error) {
          console.warn('GitHub download failed. Falling back to original WordPress download:', error);
        }
      }
      if (!downloaded) {
        if (!fileUrlOf(record)) throw new AddonError(t('toasts.sourceUrlNotFound'));
        downloaded = await downloadCatalogArchive(rt, record, progress);
      }
      archive = downloaded.archive;
      progress.set({ progress: BAR.download });
      if (!(await native.fileExists(archive))) throw new AddonError(t('toasts.archiveMissing'), 'ENOENT');

      // Verify before anything of the installed version is touched.
      progress.set({ status: 'installing', step: t('addons.steps.extracting'), progress: BAR.verify });
      scratch = native.pathJoin(scratchRoot(rt), downloadId);
      await native.deleteFolder(scratch);
      await native.createFolder(scratch);
      await native.extractZip(archive, scratch);
      const familyIds = new Set([family.parent.id, ...family.variationIds, record.id]);
      const listed = folderNamesOf(record);
      let plan: PlannedFolder[];
      try {
        plan = await planCatalogLayout(native, { root: scratch, main, listed, foreign: foreignFolders(ctx, familyIds) });
      } catch (error) {
        if ((error as { code?: string }).code === 'ARCHIVE_INCOMPLETE') {
          throw new AddonError(t('toasts.archiveIncomplete', { title, folder: main }), 'ARCHIVE_INCOMPLETE');
        }
        throw error;
      }
      const mainSource = plan.find((p) => p.name === main)?.source as string;
      const mainFiles = (await native.readDirAndFiles(mainSource)).files;
      const tocFile = findName(mainFiles, `${main}.toc`) as string;
      const tocVersion = (await native.readVersionFromToc(native.pathJoin(mainSource, tocFile)).catch(() => null)) ?? '';
      const catalogVersion = catalogVersionOf(record);
      const stampVersion = catalogVersion && (!tocVersion || compareVersions(tocVersion, catalogVersion) < 0) ? catalogVersion : '';

      await rt.lock.run(async () => {
        progress.set({ step: t('addons.steps.removingOld'), progress: BAR.install });
        await native.ensureAddonsFolder(gameFolder);
        const listing = await native.readDir(addonsDir);
        const old = await readOldMetadata(rt, addonsDir, listing, main);
        const targets = await removalTargets(record, family, ctx, listing, plan, addonsDir, gh);
        // The metadata file travels with the new folder; the user's update switch survives.
        await native.overwriteFile(
          native.pathJoin(mainSource, metadataFileName(main)),
          catalogMetadata({
            id: record.id,
            folders: listed,
            filename: fileNameOf(record),
            version: catalogVersion,
            updatedAt: new Date(rt.clock.now()).toISOString(),
            gitFingerprint: downloaded?.github?.fingerprint,
            gitRef: downloaded?.github?.gitRef,
            disableUpdates: old?.disableUpdates,
          }),
        );
        await replaceFolders(rt, {
          gameDir: ctx.gameDir,
          addonsDir,
          plan,
          targets,
          // Stamped only once the new folder is in place, never ahead of a successful update.
          afterCopy: stampVersion
            ? async () => {
                await native.updateTocVersion(native.pathJoin(addonsDir, main), stampVersion);
              }
            : undefined,
        });
      });

      progress.set({ step: t('addons.steps.cleaningUp'), progress: BAR.cleanup });
      rt.service
        .reportAddonEvent('increment_addon_download', record.id, postTypeOf(record, ctx.expansion))
        .catch(() => undefined);
      if (!ctx.skipRefresh) {
        await ctx.refresh?.();
        notify(rt, ctx, t(options.isReinstall ? 'toasts.addonReinstalled' : 'toasts.addonInstalled'), 'success');
      }
      progress.set({ status: 'completed', step: t('addons.steps.complete'), progress: BAR.done });
      rt.clock.setTimer(() => rt.downloads.completeDownload(downloadId, { name: title, image: imageOf(rt, record), serverName: ctx.serverName }), FINISHED_MOVE_MS);
      return true;
    } catch (error) {
      progress.stopArtificial();
      const message = messageOf(error) || 'Unknown error';
      progress.set({ status: 'error', step: t('addons.steps.error', { message }) });
      rt.clock.setTimer(() => rt.downloads.removeDownload(downloadId), ERROR_ENTRY_MS);
      if (isInstallPermissionError(error)) {
        ctx.onPermissionError?.(error);
      } else {
        const shown = isMissingFileError(error) ? t('toasts.requiredFileMissing') : message;
        notify(rt, ctx, t('toasts.failedToInstallAddonGeneric', { error: shown }), 'error');
      }
      console.error(`[Brimvale] Install of ${title} failed:`, error);
      if (ctx.silent) throw error;
      return false;
    } finally {
      progress.stopArtificial();
      if (archive) await native.deleteFile(archive).catch(() => undefined);
      if (scratch) await native.deleteFolder(scratch).catch(() => undefined);
      rt.registry.remove(registered.key);
    }
  }

  /** The AddOns folders an install takes away: the family's installed folders, the ones it brings, left-overs. */
  async function removalTargets(
    record: CatalogAddon,
    family: Family,
    ctx: AddonContext,
    listing: readonly string[],
    plan: PlannedFolder[],
    addonsDir: string,
    gh: GitHubUrl | null,
  ): Promise<string[]> {
    const targets: string[] = [];
    const add = (name: string | undefined) => {
      if (name && !includesFolder(targets, name)) targets.push(name);
    };
    const planned = plan.map((p) => p.name);
    for (const name of planned) add(findName(listing, name));

    const familyIds = new Set([family.parent.id, ...family.variationIds, record.id]);
    const installed = Object.values(ctx.installed ?? {});
    const others = installed.filter((entry) => !familyIds.has(entry.id));
    const sharedWithOthers = (name: string) => others.some((entry) => includesFolder(folderNamesOf(entry), name));
    for (const member of installed.filter((entry) => familyIds.has(entry.id) && !entry.repoImport)) {
      for (const folder of folderNamesOf(member)) {
        if (sharedWithOthers(folder)) continue;
        add(findName(listing, folder));
      }
    }

    if (gh) {
      const wrapperPrefix = asciiLower(`${gh.owner}-${gh.repo}-`);
      for (const name of listing) if (asciiLower(name).startsWith(wrapperPrefix) && !sharedWithOthers(name)) add(name);
    }

    // Older versioned copies of the main folder (Name-1.2.2 holding Name.toc).
    const main = mainFolderOf(record) as string;
    const lowerMain = asciiLower(main);
    for (const name of listing) {
      const lower = asciiLower(name);
      if (!(lower.startsWith(`${lowerMain}-`) || lower.startsWith(`${lowerMain}_`))) continue;
      if (includesFolder(planned, name) || sharedWithOthers(name)) continue;
      const { files } = await native.readDirAndFiles(native.pathJoin(addonsDir, name));
      if (tocBaseNames(files).some((base) => asciiLower(base) === lowerMain)) add(name);
    }
    return targets;
  }

  return { installAddon };
}

