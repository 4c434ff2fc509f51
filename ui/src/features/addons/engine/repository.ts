// Addons straight from a GitHub repository: import and update. The repository archive is
// extracted into the job's own scratch folder, its addon folders are found and assembled
// there, and AddOns changes only under the install lock, through the same replacement as
// catalogue installs.
import { REMOTE_HOSTS } from '@/lib/config';
import { detectRepositoryLayout, type PlannedFolder } from './archiveLayout';
import { AddonError, findName, isInstallPermissionError, messageOf } from './fileOps';
import { parseGitHubUrl, repoKey, type GitHubUrl } from '../github';
import { JobProgress, chooseBranchFor, scratchRoot } from './install';
import { metadataFileName, repositoryMetadata } from '../detection/metadata';
import { DEFAULT_IMAGE, folderNamesOf, gitRefOf, projectUrlsOf, titleOf, type InstalledAddon } from '../model';
import { isPathInsideDirectory } from '../names';
import { replaceFolders } from './replace';
import { notify, type AddonContext, type Runtime } from './runtime';
import { resolveAddonsDirOf } from '../detection/scan';

export interface RepositoryImportOptions {
  replaceExistingFolders?: boolean;
  /** A branch, tag or commit to install instead of choosing one. */
  gitRef?: string;
  /** Name of the job in the downloads list and the registry (the addon's title when updating). */
  title?: string;
  expectedFolders?: string[];
}

export type RepositoryImportResult =
  | { status: 'installed'; folders: string[]; gitRef: string }
  | { status: 'conflict'; folders: string[] }
  | { status: 'ignored' };

const BAR = { download: 60, install: 85, cleanup: 95, done: 100 };

export function repositoryUrlOf(url: GitHubUrl): string {
  return `https://${REMOTE_HOSTS.githubSite}/${url.owner}/${url.repo}`;
}

export function createRepositoryInstaller(rt: Runtime) {
  const { native, t } = rt;

  async function assemble(
    scratch: string,
    layout: Awaited<ReturnType<typeof detectRepositoryLayout>>,
  ): Promise<PlannedFolder[]> {
    const plan: PlannedFolder[] = [];
    const addonDirs = new Set(layout.subAddons.map((a) => a.path));
    for (const addon of layout.rootAddons) {
      const target = native.pathJoin(scratch, 'assembled', addon.name);
      await native.createFolder(target);
      for (const toc of addon.tocs) await native.copyFile(native.pathJoin(layout.root, toc), native.pathJoin(target, toc));
      for (const file of layout.files.filter((f) => !/\.toc$/i.test(f))) {
        await native.copyFile(native.pathJoin(layout.root, file), native.pathJoin(target, file));
      }
      for (const dir of layout.directories.filter((d) => !addonDirs.has(d))) {
        await native.copyFolder(native.pathJoin(layout.root, dir), native.pathJoin(target, dir));
      }
      plan.push({ name: addon.name, source: target });
    }
    for (const addon of layout.subAddons) plan.push({ name: addon.name, source: native.pathJoin(layout.root, addon.path) });
    return plan;
  }

  async function installFromRepository(
    input: string,
    options: RepositoryImportOptions,
    ctx: AddonContext,
  ): Promise<RepositoryImportResult> {
    if (!ctx.gameDir) {
      notify(rt, ctx, t('toasts.gameDirectoryNotConfigured'), 'error');
      throw new AddonError(t('toasts.gameDirNotConfiguredError'));
    }
    const url = parseGitHubUrl(input);
    if (!url) throw new AddonError(t('toasts.invalidGithubUrl'));
    const label = options.title || options.expectedFolders?.[0] || url.repo;
    const registered = rt.registry.register({
      id: `repo-${label}`,
      addonKey: `repo:${repoKey(url)}`,
      addonId: `repo-${label}`,
      gameDir: ctx.gameDir,
      folderNames: options.expectedFolders ?? [],
    });
    if (!registered.ok) {
      if (registered.reason === 'duplicate') return { status: 'ignored' };
      throw new AddonError(t('toasts.tooManyInstalls', { count: 3 }));
    }

    const downloadId = `${ctx.jobIdPrefix ?? 'addon'}-repo-${url.repo}-${rt.clock.now()}`.replace(/[^A-Za-z0-9_-]/g, '_');
    const progress = new JobProgress(rt, downloadId, registered.key);
    let archive: string | undefined;
    let scratch: string | undefined;
    try {
      rt.downloads.addDownload(downloadId, {
        type: 'addon',
        name: label,
        image: DEFAULT_IMAGE,
        serverName: ctx.serverName,
        status: 'downloading',
        progress: 0,
        step: t(options.replaceExistingFolders ? 'addons.steps.preparingUpdate' : 'addons.steps.connecting'),
      });
      progress.set({ status: 'downloading', step: t('addons.steps.connecting'), progress: 0 });
      notify(rt, ctx, t('toasts.githubDownloadsSlow'), 'info');

      const choice = await chooseBranchFor(rt, url, { gitRef: options.gitRef, expansion: ctx.expansion });
      // Taken before the download, so that a branch moving meanwhile shows as an update later.
      const fingerprint = await rt.github
        .fingerprint(url.owner, url.repo, choice.gitRef)
        .then((answer) => answer?.value || undefined)
        .catch((error: unknown) => {
          console.warn('Failed to fetch GitHub fingerprint:', error);
          return undefined;
        });
      progress.set({ step: t('addons.steps.downloadingRepository') });
      progress.startArtificial();
      try {
        archive = await rt.github.downloadZipball(url.owner, url.repo, choice.gitRef);
      } finally {
        progress.stopArtificial();
      }
      progress.set({ status: 'installing', step: t('addons.steps.extracting'), progress: BAR.download });

      scratch = native.pathJoin(scratchRoot(rt), downloadId);
      await native.deleteFolder(scratch);
      const extracted = native.pathJoin(scratch, 'extract');
      await native.createFolder(extracted);
      await native.extractZip(archive, extracted);
      const top = await native.readDirAndFiles(extracted);
      if (top.directories.length === 0 && top.files.length === 0) throw new AddonError(t('toasts.repoExtractionFailed'));
      const root =
        top.directories.length === 1 && top.files.length === 0 ? native.pathJoin(extracted, top.directories[0] as string) : extracted;

      progress.set({ step: t('addons.steps.detectingFolders') });
      const layout = await detectRepositoryLayout(native, root);
      if (layout.rootAddons.length === 0 && layout.subAddons.length === 0) throw new AddonError(t('toasts.repoNoAddonFolders'));
      const plan = await assemble(scratch, layout);
      const names = plan.map((p) => p.name);
      for (const folder of plan) {
        await native.overwriteFile(
          native.pathJoin(folder.source, metadataFileName(folder.name)),
          repositoryMetadata({
            folders: names,
            repoUrl: repositoryUrlOf(url),
            repoName: url.repo,
            gitFingerprint: fingerprint,
            gitRef: choice.gitRef,
          }),
        );
      }

      const outcome = await rt.lock.run(async (): Promise<RepositoryImportResult> => {
        const { gameFolder, addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
        if (!isPathInsideDirectory(addonsDir, gameFolder)) throw new AddonError(t('toasts.invalidGameDirectory'));
        await native.ensureAddonsFolder(gameFolder);
        const listing = await native.readDir(addonsDir);
        const conflicts = names.map((name) => findName(listing, name)).filter((name): name is string => Boolean(name));
        if (conflicts.length > 0 && !options.replaceExistingFolders) {
          if (ctx.onConflict) {
            ctx.onConflict({ folders: conflicts, url: input });
            return { status: 'conflict', folders: conflicts };
          }
          throw new AddonError(t('toasts.folderConflict', { folders: conflicts.join(', ') }));
        }
        progress.set({
          step: t(options.replaceExistingFolders ? 'addons.steps.removingOld' : 'addons.steps.installing'),
          progress: BAR.install,
        });
        await replaceFolders(rt, { gameDir: ctx.gameDir, addonsDir, plan, targets: conflicts });
        const after = await native.readDir(addonsDir);
        const present = names.filter((name) => findName(after, name));
        if (present.length === 0) throw new AddonError(t('toasts.repoInstallVerifyFailed', { count: names.length }));
        return { status: 'installed', folders: present, gitRef: choice.gitRef };
      });
      if (outcome.status !== 'installed') {
        rt.downloads.removeDownload(downloadId);
        return outcome;
      }

      progress.set({ step: t('addons.steps.finalizing'), progress: BAR.cleanup });
      if (!options.replaceExistingFolders) notify(rt, ctx, t('toasts.repoInstalled', { repoName: url.repo }), 'success');
      if (!ctx.skipRefresh) await ctx.refresh?.();
      progress.set({ status: 'completed', step: t('addons.steps.complete'), progress: BAR.done });
      rt.clock.setTimer(() => rt.downloads.completeDownload(downloadId, { name: label, serverName: ctx.serverName }), 600);
      return outcome;
    } catch (error) {
      const message = messageOf(error) || 'Unknown error';
      progress.set({ status: 'error', step: t('addons.steps.error', { message }) });
      rt.clock.setTimer(() => rt.downloads.removeDownload(downloadId), 5000);
      if (isInstallPermissionError(error)) ctx.onPermissionError?.(error);
      console.error(`[Brimvale] Repository install of ${url.owner}/${url.repo} failed:`, error);
      throw error;
    } finally {
      progress.stopArtificial();
      if (archive) await native.deleteFile(archive).catch(() => undefined);
      if (scratch) await native.deleteFolder(scratch).catch(() => undefined);
      rt.registry.remove(registered.key);
    }
  }

  async function updateFromRepository(entry: InstalledAddon, ctx: AddonContext): Promise<boolean> {
    const fail = (message: string): false => {
      if (ctx.silent) throw new AddonError(message);
      rt.showToast(message, 'error');
      return false;
    };
    if (!ctx.gameDir) return fail(t('toasts.gameDirectoryNotConfigured'));
    const url = projectUrlsOf(entry).find((candidate) => parseGitHubUrl(candidate));
    if (!url) return fail(t('toasts.repoUrlNotFound'));
    const folders = folderNamesOf(entry);
    if (folders.length === 0) return fail(t('toasts.repoNoFolders'));
    try {
      const result = await installFromRepository(
        url,
        {
          replaceExistingFolders: true,
          gitRef: entry.localGitRef || gitRefOf(entry) || undefined,
          title: titleOf(entry),
          expectedFolders: folders,
        },
        { ...ctx, skipRefresh: true, onConflict: undefined },
      );
      if (result.status !== 'installed') return false;
      if (!ctx.skipRefresh) await ctx.refresh?.();
      notify(rt, ctx, t('toasts.repoUpdated'), 'success');
      return true;
    } catch (error) {
      return fail(messageOf(error) || t('toasts.repoUpdateFailed'));
    }
  }

  return { installFromRepository, updateFromRepository };
}
