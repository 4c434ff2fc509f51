// The actions every tab offers on an addon: install, update, delete with undo, details.
import { showToastMessage } from '@/components/toasts/toastStore';
import { t } from '@/i18n/i18n';
import { whenNativeReady } from '@/native/native';
import { isPathInsideDirectory } from '../names';
import { MAX_CONCURRENT_INSTALLS } from '../engine/installRegistry';
import { includesFolder, folderNamesOf, isRepositoryEntry, titleOf, type CatalogAddon, type InstalledAddon } from '../model';
import { displayTitle } from '../components/browseListing';
import { uniqueAddonKey } from '../components/myAddonsRows';
import type { AddonsSession } from './addonsSession';

/** Starts a catalogue install, unless the same addon is installing or three already run. */
export async function installRecord(session: AddonsSession, record: CatalogAddon, options: { reinstall?: boolean } = {}): Promise<boolean> {
  const jobs = session.engine.registry.jobsFor(session.gameDir);
  if (jobs.some((job) => String(job.addonId) === String(record.id))) return false;
  if (session.engine.registry.size >= MAX_CONCURRENT_INSTALLS) {
    showToastMessage(t('addonsPage.installLimit', { count: MAX_CONCURRENT_INSTALLS }), 'warning');
    return false;
  }
  const repo = repositoryOverlap(session, record);
  if (repo) {
    session.store.setState({ alreadyInstalled: { record, repo } });
    return false;
  }
  return session.engine.installAddon(record, { isReinstall: options.reinstall }, session.context());
}

export type OverwriteStep = 'installing' | 'deleting';

/**
 * Replaces a repository import with the catalogue addon. The catalogue install goes first (it
 * swaps the shared folders itself and puts them back if it fails); the import's other folders
 * go only once it succeeded, so a failed download never leaves the user without the addon.
 */
export async function overwriteRepository(session: AddonsSession, record: CatalogAddon, repo: InstalledAddon, onStep: (step: OverwriteStep) => void): Promise<boolean> {
  try {
    onStep('installing');
    const ok = await session.engine.installAddon(record, { isReinstall: true, skipConfirmation: true }, { ...session.context(), skipRefresh: true });
    if (!ok) throw new Error('install failed');
    onStep('deleting');
    const native = await whenNativeReady();
    const { gameFolder, addonsDir } = await session.engine.resolveAddonsDir(session.gameDir);
    if (!isPathInsideDirectory(addonsDir, gameFolder)) throw new Error('AddOns outside the game folder');
    const keep = folderNamesOf(record);
    const listing = await native.readDir(addonsDir);
    for (const folder of folderNamesOf(repo)) {
      if (includesFolder(keep, folder)) continue;
      const actual = listing.find((name) => name.toLowerCase() === folder.toLowerCase());
      const path = actual ? native.pathJoin(addonsDir, actual) : '';
      if (actual && isPathInsideDirectory(path, addonsDir)) await native.deleteFolder(path);
    }
    await session.rescan();
    return true;
  } catch (error) {
    console.error('[Brimvale] Replacing the repository import failed:', error);
    showToastMessage(t('addonsPage.alreadyInstalled.failed'), 'error');
    await session.rescan().catch(() => undefined);
    return false;
  }
}

/** A repository import that shares a folder with the catalogue addon (the "Addon Already Installed" case). */
export function repositoryOverlap(session: AddonsSession, record: CatalogAddon): InstalledAddon | undefined {
  const folders = folderNamesOf(record);
  return Object.values(session.store.getState().installed).find(
    (entry) => isRepositoryEntry(entry) && folderNamesOf(entry).some((folder) => includesFolder(folders, folder)),
  );
}

export async function updateEntry(session: AddonsSession, entry: InstalledAddon): Promise<boolean> {
  if (entry.repoImport) return session.engine.updateFromRepository(entry, session.context());
  return session.engine.updateCatalogAddon(entry, session.context());
}

export async function updateAll(session: AddonsSession): Promise<void> {
  const due = session.engine.dueForUpdate(session.store.getState().installed);
  session.store.setState({ queued: due.map(uniqueAddonKey) });
  try {
    await session.engine.updateAll(session.store.getState().installed, session.context());
  } finally {
    session.store.setState({ queued: [] });
  }
}

export async function deleteEntry(session: AddonsSession, entry: InstalledAddon): Promise<void> {
  await session.engine.deleteAddon(entry, session.context());
}

/** Bulk delete: each selected addon's folders, sparing those whose main-folder owner is not selected. */
export async function deleteSelected(session: AddonsSession, entries: InstalledAddon[]): Promise<void> {
  const ctx = session.context();
  const installed = Object.values(ctx.installed ?? {});
  const chosen = new Set(entries.map((e) => e.id));
  const outside = installed.filter((e) => !chosen.has(e.id));
  const folders: string[] = [];
  for (const entry of entries) {
    for (const folder of await session.engine.foldersOfAddon(entry, { ...ctx, installed: {} }, outside)) {
      if (!includesFolder(folders, folder)) folders.push(folder);
    }
  }
  if (folders.length === 0) {
    showToastMessage(t('addonsPage.bulk.nothingFound'), 'error');
    return;
  }
  try {
    await session.engine.deleteWithUndo(
      {
        folderNames: folders,
        message: t('addonsPage.bulk.deleted', { count: entries.length }),
        restoredMessage: t('addonsPage.bulk.restored', { count: entries.length }),
        addonIds: [...chosen],
      },
      ctx,
    );
  } catch (error) {
    console.error('[Brimvale] Bulk delete failed:', error);
    showToastMessage(t('addonsPage.deleteFailed'), 'error');
  }
}

export function titleText(record: CatalogAddon): string {
  return displayTitle(record) || titleOf(record);
}
