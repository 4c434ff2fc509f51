// Updates: one catalogue addon, and "Update All" over the installed list.
import { messageOf } from './fileOps';
import type { createCatalogInstaller } from './install';
import { githubUrlOfRecord } from './install';
import { metadataFileName, parseMetadata } from '../detection/metadata';
import { catalogVersionOf, fileNameOf, mainFolderOf, titleOf, type CatalogAddon, type InstalledAddon, type InstalledMap } from '../model';
import { chooseBranch } from '../github';
import type { createRepositoryInstaller } from './repository';
import { notify, type AddonContext, type Runtime } from './runtime';
import { resolveAddonsDirOf } from '../detection/scan';
import { isNewerVersion, needsUpdate } from '../detection/versions';

export interface UpdateAllResult {
  due: number;
  updated: string[];
  failed: string[];
}

export function createUpdater(
  rt: Runtime,
  catalog: ReturnType<typeof createCatalogInstaller>,
  repository: ReturnType<typeof createRepositoryInstaller>,
) {
  const { native, t } = rt;

  /** Whether the installed copy of a catalogue addon is behind the record. */
  async function isUpdateDue(record: CatalogAddon, ctx: AddonContext): Promise<{ due: boolean; tocVersion: string }> {
    const main = mainFolderOf(record);
    const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    if (!main) return { due: true, tocVersion: '' };
    const folder = native.pathJoin(addonsDir, main);
    const tocVersion = (await native.readVersionFromToc(native.pathJoin(folder, `${main}.toc`)).catch(() => null)) ?? '';
    let meta;
    try {
      meta = parseMetadata(await native.readFile(native.pathJoin(folder, metadataFileName(main))));
    } catch {
      return { due: true, tocVersion };
    }
    const recorded = meta.wordPressVersion || tocVersion;
    if (isNewerVersion(catalogVersionOf(record), recorded)) return { due: true, tocVersion };
    const catalogFile = fileNameOf(record);
    if (meta.filename && catalogFile && meta.filename !== catalogFile) return { due: true, tocVersion };
    const gh = githubUrlOfRecord(record);
    if (gh && meta.gitFingerprint) {
      const choice = await chooseBranch(rt.github, gh, { preferredRef: meta.gitRef, expansion: ctx.expansion }).catch(() => null);
      const remote = await rt.fingerprints(gh.owner, gh.repo, meta.gitRef || choice?.gitRef || null);
      if (remote.value && remote.value !== meta.gitFingerprint) return { due: true, tocVersion };
    }
    return { due: false, tocVersion };
  }

  /** Updates a catalogue addon when it is behind; reinstalls it without asking. */
  async function updateCatalogAddon(record: CatalogAddon, ctx: AddonContext): Promise<boolean> {
    const title = titleOf(record);
    try {
      const { due, tocVersion } = await isUpdateDue(record, ctx);
      if (!due) {
        notify(rt, ctx, t('toasts.addonUpToDate', { version: tocVersion || catalogVersionOf(record) }), 'info');
        return true;
      }
      return await catalog.installAddon(record, { isReinstall: true, skipConfirmation: true }, ctx);
    } catch (error) {
      console.error(`[Brimvale] Update of ${title} failed:`, error);
      if (ctx.silent) throw error;
      rt.showToast(t('toasts.failedToUpdateAddon', { title }), 'error');
      return false;
    }
  }

  /** The installed entries Update All would update, one per addon. */
  function dueEntries(installed: InstalledMap): InstalledAddon[] {
    const byId = new Map<number, InstalledAddon>();
    const byRepo = new Map<string, InstalledAddon>();
    for (const entry of Object.values(installed)) {
      if (entry.repoImport) {
        const key = titleOf(entry).toLowerCase();
        if (!byRepo.has(key)) byRepo.set(key, entry);
        continue;
      }
      const known = byId.get(entry.id);
      if (!known || (known.corrupted && !entry.corrupted)) byId.set(entry.id, entry);
    }
    return [...byId.values(), ...byRepo.values()].filter(
      (entry) => !entry.disableUpdates && (entry.repoImport ? Boolean(entry.repoNeedsUpdate) : needsUpdate(entry)),
    );
  }

  async function updateAll(installed: InstalledMap, ctx: AddonContext): Promise<UpdateAllResult> {
    const due = dueEntries(installed);
    const result: UpdateAllResult = { due: due.length, updated: [], failed: [] };
    if (due.length === 0) {
      notify(rt, ctx, t('toasts.noAddonsNeedUpdating'), 'info');
      return result;
    }
    const queueCtx: AddonContext = { ...ctx, installed, skipRefresh: true, silent: true };
    try {
      for (const entry of due) {
        const title = titleOf(entry);
        try {
          const ok = entry.repoImport
            ? await repository.updateFromRepository(entry, queueCtx)
            : await catalog.installAddon(entry, { isReinstall: true, skipConfirmation: true }, queueCtx);
          (ok ? result.updated : result.failed).push(title);
        } catch (error) {
          console.error(`[Brimvale] Update of ${title} failed:`, messageOf(error));
          result.failed.push(title);
        }
      }
      if (!ctx.skipRefresh) await ctx.refresh?.();
    } catch (error) {
      console.error('[Brimvale] Update All failed:', error);
      notify(rt, ctx, t('toasts.failedToUpdateAll'), 'error');
      return result;
    }
    if (result.failed.length === 0) {
      notify(rt, ctx, t('toasts.allAddonsUpdated'), 'success');
    } else {
      notify(
        rt,
        ctx,
        t('toasts.someAddonsFailed', { failed: result.failed.length, total: due.length, names: result.failed.join(', ') }),
        'error',
      );
    }
    return result;
  }

  return { updateCatalogAddon, updateAll, dueEntries };
}
