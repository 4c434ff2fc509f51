// Silent updates in the page: the addon engine updates Default servers, and the scheduler
// runs while a user is known.
import { showToastMessage } from '@/components/toasts/toastStore';
import { createDefaultSilentUpdater } from '@/features/addons/silentUpdates';
import { openDownloadsDialog } from '@/features/downloads/DownloadsDialog';
import { downloadsList, activeDownloads } from '@/features/downloads/downloadsList';
import { startSilentUpdateScheduler, stopSilentUpdateScheduler } from '@/features/settings/silent/silentUpdates';
import { t } from '@/i18n/i18n';
import { session } from '@/lib/session/currentUser';
import { registerSilentUpdater } from '@/lib/silentUpdaters';
import { getAddonEngine } from './addonEngine';

registerSilentUpdater('default', createDefaultSilentUpdater(getAddonEngine));

/** Starts the scheduler for the current user; answers the stop. */
export function runSilentUpdates(): () => void {
  startSilentUpdateScheduler(
    () => session.getState().user,
    t,
    (message, type, options) => showToastMessage(message, type, options),
    () => ({
      activeIds: () => activeDownloads(downloadsList.store.getState()).map((download) => download.id),
      remove: (id) => downloadsList.removeDownload(id),
      openFinished: () => openDownloadsDialog('finished'),
    }),
  );
  return stopSilentUpdateScheduler;
}
