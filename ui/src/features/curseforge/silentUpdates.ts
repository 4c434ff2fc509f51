// Background updates of one Classic server: every tracked addon whose updates are on and for
// which a newer file of its release channel exists, one at a time, without toasts (the
// settings area sums the outcome up).
import { SILENT_JOB_PREFIX, type SilentControl, type SilentServer, type SilentServerOutcome } from '@/lib/silentUpdaters';
import type { ClassicEngine } from './classicEngine';

type SilentClassicEngine = Pick<ClassicEngine, 'installed' | 'findUpdate' | 'update'>;

export function createClassicSilentUpdater(engine: SilentClassicEngine) {
  return async (server: SilentServer, control: SilentControl): Promise<SilentServerOutcome> => {
    const outcome: SilentServerOutcome = { updated: [], failed: [] };
    const place = { gameDir: server.gameFolder, expansion: server.expansion, serverName: server.name, silent: true, jobIdPrefix: SILENT_JOB_PREFIX };
    for (const entry of await engine.installed(place)) {
      if (entry.disableUpdates) continue;
      if (control.aborted()) break;
      await control.yieldToPage();
      try {
        const file = await engine.findUpdate(entry, place);
        if (file && (await engine.update(entry, place, file))) outcome.updated.push(entry.title);
      } catch (error) {
        console.error(`[SilentUpdates] ${entry.title} on ${server.name}:`, error);
        outcome.failed.push(entry.title);
      }
    }
    return outcome;
  };
}
