// The one place where an install changes AddOns. By the time it runs, the new folders are
// complete in the job's scratch folder. Under the install lock it checks the folders it will
// replace for files held open (recursively), moves them into an undo batch, copies the new
// folders in, and only then drops the batch. Any failure puts the old folders back, so a
// failed install leaves the installed version exactly as it was.
import type { PlannedFolder } from './archiveLayout';
import { AddonError, lockedFilesBelow, messageOf } from './fileOps';
import { isPathInsideDirectory, isSafeFolderName } from '../names';
import type { Runtime } from './runtime';

export interface Replacement {
  gameDir: string;
  addonsDir: string;
  plan: PlannedFolder[];
  /** Existing AddOns folders to take away (old version, folders the new one brings, left-overs). */
  targets: string[];
  /** Runs after the copy, still inside the rollback (e.g. stamping the TOC version). */
  afterCopy?: () => Promise<void>;
}

export function assertRemovable(rt: Runtime, addonsDir: string, name: string, path: string): void {
  if (!isSafeFolderName(name) || !isPathInsideDirectory(path, addonsDir) || isPathInsideDirectory(addonsDir, path)) {
    console.error('Attempted path traversal attack detected:', name);
    throw new AddonError(rt.t('toasts.invalidFolderPath'), 'INVALID_PATH');
  }
}

/** Must run inside the install lock. */
export async function replaceFolders(rt: Runtime, job: Replacement): Promise<void> {
  const { native } = rt;
  const join = (name: string) => native.pathJoin(job.addonsDir, name);
  for (const name of [...job.targets, ...job.plan.map((p) => p.name)]) assertRemovable(rt, job.addonsDir, name, join(name));

  for (const name of job.targets) {
    const locked = await lockedFilesBelow(native, join(name));
    if (locked.length > 0) {
      throw new AddonError(rt.t('toasts.addonFilesInUse', { folder: name, count: locked.length }), 'ELOCKED');
    }
  }

  let undoId: string | undefined;
  if (job.targets.length > 0) {
    const staged = await native.stageAddonFoldersForUndo(job.addonsDir, job.targets);
    undoId = staged.undoId;
    rt.undo.keepInstall(job.gameDir, undoId);
  }

  const copied: string[] = [];
  try {
    for (const folder of job.plan) {
      copied.push(folder.name);
      await native.copyFolder(folder.source, join(folder.name));
    }
    await job.afterCopy?.();
  } catch (error) {
    for (const name of copied) {
      await native.deleteFolder(join(name)).catch((cleanup: unknown) => {
        console.error(`[Brimvale] Could not remove the half-installed ${name}:`, cleanup);
      });
    }
    if (undoId) {
      try {
        await native.restoreStagedAddonFolders(job.addonsDir, undoId);
      } catch (restore) {
        console.error('[Brimvale] Could not put the previous version back:', restore);
        throw new AddonError(`${messageOf(error)} (the previous version could not be put back: ${messageOf(restore)})`);
      } finally {
        rt.undo.releaseInstall(job.gameDir, undoId);
      }
    }
    throw error;
  }

  if (undoId) {
    await native.purgeStagedAddonFolders(job.addonsDir, undoId).catch((error: unknown) => {
      // The next scan's stale purge takes it.
      console.warn('[Brimvale] Could not drop the replaced version:', error);
    });
    rt.undo.releaseInstall(job.gameDir, undoId);
  }
}
