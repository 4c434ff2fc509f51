// Removal with undo, and the small per-addon settings: which folders belong to an addon,
// deleting them into an undo batch, the undo offer, marking a folder as custom, switching
// updates off and on, and switching between variations.
import { AddonError, findName, messageOf, writeWithRepair } from './fileOps';
import type { createCatalogInstaller } from './install';
import { postTypeOf } from './install';
import { customMetadata, metadataFileName, parseMetadata, toggleDisableUpdates } from '../detection/metadata';
import {
  folderNamesOf,
  includesFolder,
  mainFolderOf,
  sameFolder,
  titleOf,
  tocTitleOf,
  type CatalogAddon,
  type InstalledAddon,
  type InstalledMap,
} from '../model';
import { isSafeFolderName } from '../names';
import { allChildrenOf, childrenOf, parentsOf } from '../detection/relations';
import { notify, wait, type AddonContext, type Runtime } from './runtime';
import { readFolderScan, resolveAddonsDirOf, type Ambiguity } from '../detection/scan';
import { normalizeTitle } from '../detection/titles';

export const DELETE_FADE_MS = 280;
export const UNDO_TOAST_MS = 10_000;
export const UNDO_SAFETY_PURGE_MS = 11_000;

export interface DeleteRequest {
  folderNames: string[];
  message: string;
  restoredMessage: string;
  onPurged?: () => void;
  addonIds?: number[];
}

export interface UndoOffer {
  undoId: string;
  folders: string[];
  /** Restores the batch, as the toast's Undo action does. */
  undo: () => Promise<boolean>;
}

function lookupIn(installed: InstalledMap, catalog?: CatalogAddon[]) {
  const records: CatalogAddon[] = [...(catalog ?? []), ...Object.values(installed)];
  return (id: number) => records.find((r) => r.id === id);
}

export function createRemoval(rt: Runtime, installer: ReturnType<typeof createCatalogInstaller>) {
  const { native, t } = rt;

  async function deleteWithUndo(request: DeleteRequest, ctx: AddonContext): Promise<UndoOffer> {
    const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    const ids = request.addonIds ?? [];
    const names = request.folderNames.filter(isSafeFolderName);
    ctx.setDeleting?.(ids, true);
    let staged;
    try {
      await wait(rt, DELETE_FADE_MS);
      staged = await native.stageAddonFoldersForUndo(addonsDir, names);
    } catch (error) {
      ctx.setDeleting?.(ids, false);
      throw error;
    }
    const { undoId } = staged;
    rt.undo.keepOffer(ctx.gameDir, undoId);
    await ctx.refresh?.();
    ctx.setDeleting?.(ids, false);

    let settled = false;
    const safety: { timer?: unknown } = {};
    const settle = (): boolean => {
      if (settled) return false;
      settled = true;
      if (safety.timer !== undefined) rt.clock.clearTimer(safety.timer);
      return true;
    };
    const purge = async () => {
      if (!settle()) return;
      // While the offer stood, a stale purge may have taken the batch already; this is then a no-op.
      const stillOffered = rt.undo.hasOffer(ctx.gameDir, undoId);
      rt.undo.releaseOffer(ctx.gameDir, undoId);
      if (stillOffered) {
        await native.purgeStagedAddonFolders(addonsDir, undoId).catch((error: unknown) => {
          console.warn('[Brimvale] Could not purge the deleted addon folders:', error);
        });
      }
      request.onPurged?.();
    };
    const undo = async (): Promise<boolean> => {
      if (!settle()) return false;
      rt.undo.releaseOffer(ctx.gameDir, undoId);
      try {
        const result = await native.restoreStagedAddonFolders(addonsDir, undoId);
        await ctx.refresh?.();
        if (result.restored.length > 0) {
          rt.showToast(request.restoredMessage, 'success');
          return true;
        }
        // Nothing came back: the batch is gone (purged), or every folder exists again.
        rt.showToast(t(result.skipped.length > 0 ? 'toasts.restoreFailed' : 'toasts.undoExpired'), 'warning');
        return false;
      } catch (error) {
        console.error('[Brimvale] Undo failed:', error);
        rt.showToast(t('toasts.restoreFailed'), 'error');
        return false;
      }
    };
    rt.showToast(request.message, 'success', {
      duration: UNDO_TOAST_MS,
      actionLabel: t('common.undo'),
      onAction: () => void undo(),
      onExpire: () => void purge(),
    });
    safety.timer = rt.clock.setTimer(() => void purge(), UNDO_SAFETY_PURGE_MS);
    return { undoId, folders: staged.folders, undo };
  }

  /** Batches no offer needs any more; called at every scan start. */
  async function purgeStaleUndo(gameDir: string, addonsDir: string): Promise<void> {
    await native.purgeStaleAddonUndo(addonsDir, rt.undo.kept(gameDir));
  }

  /** Leaving a game directory's page ends its undo offers. */
  async function leaveDirectory(gameDir: string): Promise<void> {
    const keep = rt.undo.forgetOffers(gameDir);
    const { addonsDir } = await resolveAddonsDirOf(native, gameDir);
    await native.purgeStaleAddonUndo(addonsDir, keep).catch((error: unknown) => {
      console.warn('[Brimvale] Could not purge undo batches:', error);
    });
  }

  /**
   * The AddOns folders of an addon: folders whose metadata names it and its listed folders;
   * only when those find nothing, folders whose TOC title matches. Main folders of other
   * installed addons are never included.
   */
  async function foldersOf(addon: CatalogAddon, ctx: AddonContext, spare: readonly CatalogAddon[] = []): Promise<string[]> {
    const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    const scan = readFolderScan(await native.scanAddonFolderMetadata(addonsDir).catch(() => ({})));
    const found: string[] = [];
    const add = (name: string | undefined) => {
      if (name && !includesFolder(found, name)) found.push(name);
    };
    for (const folder of scan.folders) {
      const content = scan.records.get(folder)?.content;
      if (addon.id && content && parseMetadata(content).id === addon.id) add(folder);
    }
    for (const name of folderNamesOf(addon)) add(findName(scan.folders, name));
    if (found.length === 0) {
      const wanted = normalizeTitle(tocTitleOf(addon));
      if (wanted) {
        for (const folder of scan.folders) {
          const toc = scan.records.get(folder)?.tocFile ?? native.pathJoin(addonsDir, folder, `${folder}.toc`);
          const title = await native.readTitleFromToc(toc).catch(() => null);
          if (title && normalizeTitle(title) === wanted) add(folder);
        }
      }
    }
    const owners = [...Object.values(ctx.installed ?? {}), ...spare].filter((entry) => entry.id !== addon.id);
    return found.filter((folder) => !owners.some((entry) => sameFolder(mainFolderOf(entry) ?? '', folder)));
  }

  /**
   * Deletes an installed addon (and the chosen children with it). An addon with parents or
   * children asks first, unless `confirmedChildren` says what the user chose.
   */
  async function deleteAddon(
    addon: InstalledAddon | CatalogAddon,
    ctx: AddonContext,
    options: { confirmedChildren?: CatalogAddon[]; message?: string; restoredMessage?: string } = {},
  ): Promise<UndoOffer | null> {
    const title = titleOf(addon);
    const installed = ctx.installed ?? {};
    const list = Object.values(installed);
    const lookup = lookupIn(installed, ctx.catalog);
    if (!options.confirmedChildren) {
      const parents = parentsOf(addon, list, lookup);
      const children = allChildrenOf(addon, list, lookup);
      if ((parents.length > 0 || children.length > 0) && ctx.onDeleteConfirmation) {
        ctx.onDeleteConfirmation({ mode: 'deletion', addon, parents, children });
        return null;
      }
    }
    const chosen = [addon, ...(options.confirmedChildren ?? [])];
    const chosenIds = new Set(chosen.map((a) => a.id));
    // Folders whose main-folder owner is an installed addon outside the chosen set stay.
    const outside = list.filter((entry) => !chosenIds.has(entry.id));
    const folders: string[] = [];
    for (const member of chosen) {
      for (const folder of await foldersOf(member, { ...ctx, installed: {} }, outside)) {
        if (!includesFolder(folders, folder)) folders.push(folder);
      }
    }
    if (folders.length === 0) {
      notify(rt, ctx, t('toasts.failedToFindFolders', { title }), 'error');
      return null;
    }
    try {
      return await deleteWithUndo(
        {
          folderNames: folders,
          message: options.message ?? t('toasts.addonDeleted', { title }),
          restoredMessage: options.restoredMessage ?? t('toasts.addonRestored', { title }),
          addonIds: [...chosenIds],
          onPurged: () => {
            for (const member of chosen) {
              if (!member.id) continue;
              rt.service
                .reportAddonEvent('increment_addon_uninstall', member.id, postTypeOf(member, ctx.expansion))
                .catch(() => undefined);
            }
          },
        },
        ctx,
      );
    } catch (error) {
      const code = (error as { code?: string }).code;
      const message = messageOf(error);
      if (code === 'EACCES' || code === 'PERMISSION_DENIED' || message.toLowerCase().includes('permission denied')) {
        ctx.onPermissionError?.(error);
      } else if (code === 'ELOCKED' || code === 'EPERM' || (error as { blockerType?: string }).blockerType) {
        notify(rt, ctx, message || t('toasts.deletePermission', { addonTitle: title }), 'error');
      } else {
        notify(rt, ctx, t('toasts.failedToDelete', { title }), 'error');
      }
      if (ctx.silent) throw error;
      return null;
    }
  }

  /** Writes the custom form into the folder of an ambiguity: the user's own modified copy. */
  async function markAsCustom(ambiguity: Ambiguity, ctx: AddonContext): Promise<boolean> {
    const first = ambiguity.candidates[0];
    if (!first || !isSafeFolderName(ambiguity.folder)) return false;
    const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    const folder = ambiguity.folder;
    try {
      await rt.lock.run(() =>
        writeWithRepair(
          native,
          native.pathJoin(addonsDir, folder, metadataFileName(folder)),
          customMetadata({ id: first.id, folders: folderNamesOf(first), updatedAt: new Date(rt.clock.now()).toISOString() }),
        ),
      );
    } catch (error) {
      console.error('[Brimvale] Could not mark the folder as custom:', error);
      notify(rt, ctx, t('toasts.failedToUpdateSettings'), 'error');
      return false;
    }
    notify(rt, ctx, t('toasts.markedCustom', { folder }), 'success');
    await ctx.refresh?.();
    return true;
  }

  /** The installed entry of an addon: by id first, then by its normalised title. */
  function installedEntryOf(addon: CatalogAddon, installed: InstalledMap): [string, InstalledAddon] | undefined {
    const entries = Object.entries(installed);
    if (addon.id) {
      const byId = entries.find(([, entry]) => entry.id === addon.id);
      if (byId) return byId;
    }
    const wanted = normalizeTitle(tocTitleOf(addon));
    if (!wanted) return undefined;
    return entries.find(
      ([, entry]) => normalizeTitle(titleOf(entry)) === wanted || normalizeTitle(tocTitleOf(entry)) === wanted,
    );
  }

  /** Switches updates off or on; answers whether they are now disabled (null when nothing changed). */
  async function toggleUpdates(addon: CatalogAddon, ctx: AddonContext): Promise<boolean | null> {
    const title = titleOf(addon);
    const found = installedEntryOf(addon, ctx.installed ?? {});
    if (!found) {
      notify(rt, ctx, t('toasts.addonNotInstalled'), 'error');
      return null;
    }
    const [key] = found;
    const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
    try {
      const disabled = await rt.lock.run(async () => {
        let path = native.pathJoin(addonsDir, key, metadataFileName(key));
        if (!(await native.fileExists(path))) {
          const legacy = native.pathJoin(addonsDir, key, '.brimvale');
          if (!(await native.fileExists(legacy))) throw new AddonError('missing', 'NOT_FOUND');
          path = legacy;
        }
        const toggled = toggleDisableUpdates(await native.readFile(path));
        await writeWithRepair(native, path, toggled.text);
        return toggled.disabled;
      });
      notify(rt, ctx, t(disabled ? 'toasts.updatesDisabled' : 'toasts.updatesEnabled', { title }), 'success');
      return disabled;
    } catch (error) {
      const missing = (error as { code?: string }).code === 'NOT_FOUND';
      notify(rt, ctx, t(missing ? 'toasts.brimvaleFileNotFound' : 'toasts.failedToUpdateSettings'), 'error');
      return null;
    }
  }

  /**
   * Installs the chosen variation and, only once that succeeded, removes what is left of the
   * member it replaces. A member with bundled children asks first.
   */
  async function switchVariation(
    chosen: CatalogAddon,
    ctx: AddonContext,
    options: { confirmed?: boolean } = {},
  ): Promise<boolean> {
    const installed = ctx.installed ?? {};
    const list = Object.values(installed);
    const lookup = lookupIn(installed, ctx.catalog);
    const rootOf = (record: CatalogAddon) => {
      const parentId = Number(record.custom_fields?.variation) || 0;
      return parentId > 0 ? parentId : record.id;
    };
    const member = list.find((entry) => entry.id !== chosen.id && !entry.repoImport && rootOf(entry) === rootOf(chosen));
    if (member && !options.confirmed && ctx.onDeleteConfirmation) {
      const children = childrenOf(member, list, lookup);
      if (children.length > 0) {
        ctx.onDeleteConfirmation({ mode: 'installation', addon: member, record: chosen, parents: [], children });
        return false;
      }
    }
    const title = titleOf(chosen);
    try {
      const ok = await installer.installAddon(chosen, { isReinstall: true, skipConfirmation: true }, {
        ...ctx,
        silent: true,
        skipRefresh: true,
      });
      if (!ok) throw new AddonError('The variation was not installed.');
      if (member) {
        const { addonsDir } = await resolveAddonsDirOf(native, ctx.gameDir);
        const others = list.filter((entry) => entry.id !== member.id && entry.id !== chosen.id);
        const leftovers = folderNamesOf(member).filter(
          (folder) =>
            !includesFolder(folderNamesOf(chosen), folder) &&
            !others.some((entry) => includesFolder(folderNamesOf(entry), folder)),
        );
        await rt.lock.run(async () => {
          const listing = await native.readDir(addonsDir);
          for (const folder of leftovers) {
            const actual = findName(listing, folder);
            if (actual) await native.deleteFolder(native.pathJoin(addonsDir, actual));
          }
        });
      }
      notify(rt, ctx, t('toasts.switchedVariation', { addonTitle: title }), 'success');
      await ctx.refresh?.();
      return true;
    } catch (error) {
      console.error('[Brimvale] Variation switch failed:', error);
      notify(rt, ctx, t('toasts.failedToSwitchVariation'), 'error');
      return false;
    }
  }

  return {
    deleteWithUndo,
    deleteAddon,
    foldersOf,
    purgeStaleUndo,
    leaveDirectory,
    markAsCustom,
    toggleUpdates,
    installedEntryOf,
    switchVariation,
  };
}
