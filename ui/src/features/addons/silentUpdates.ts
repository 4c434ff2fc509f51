// Background updates of one Default server through the addon engine: a silent scan, then
// each addon that is due, one at a time. Jobs go through the install registry like manual
// ones, so an addon already being installed in that game folder is left to that job.
import type { SilentControl, SilentServer, SilentServerOutcome } from '@/lib/silentUpdaters';
import type { AddonEngine } from './addonEngine';
import type { AddonContext } from './engine/runtime';
import { mainFolderOf, titleOf } from './model';

export function createDefaultSilentUpdater(getEngine: () => Promise<AddonEngine>) {
  return async (server: SilentServer, control: SilentControl): Promise<SilentServerOutcome> => {
    const engine = await getEngine();
    const outcome: SilentServerOutcome = { updated: [], failed: [] };
    const installed = await engine.scanInstalledAddons(server.gamePath, { expansion: server.expansion, silent: true });
    const ctx: AddonContext = {
      gameDir: server.gamePath,
      expansion: server.expansion,
      serverId: server.serverId,
      serverName: server.name,
      installed,
      silent: true,
      skipRefresh: true,
      jobIdPrefix: 'silent',
    };
    for (const entry of engine.dueForUpdate(installed)) {
      if (control.aborted()) break;
      await control.yieldToPage();
      const title = titleOf(entry);
      try {
        let done: boolean;
        if (entry.repoImport) {
          done = await engine.updateFromRepository(entry, ctx);
        } else {
          if (!mainFolderOf(entry)) throw new Error(`No main folder for ${title}`);
          done = await engine.installAddon(entry, { isReinstall: true, skipConfirmation: true }, ctx);
        }
        // false: the same addon is being installed here by another job, which does the work.
        if (done) outcome.updated.push(title);
      } catch (error) {
        console.error(`[SilentUpdates] ${title} on ${server.name}:`, error);
        outcome.failed.push(title);
      }
    }
    return outcome;
  };
}
