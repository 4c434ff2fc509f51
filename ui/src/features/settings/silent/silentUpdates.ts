// The page's silent updates: the scheduler wired to the current user, the downloads list,
// the toasts and the core. The frame starts it when a user is known and stops it when the
// user goes.
import type { StoredUser } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { isGuestUser, loadUserServers, serverList } from '@/lib/session/userServers';
import { SILENT_JOB_PREFIX, silentUpdater } from '@/lib/silentUpdaters';
import { runSilentPass, type PassResult } from './pass';
import { pageStorage } from './prefs';
import { createSilentScheduler, SUMMARY_TOAST_MS, type SilentScheduler } from './scheduler';

type Translate = (key: string, params?: Record<string, unknown>) => string;
type ShowToast = (
  message: string,
  type?: string,
  options?: { duration?: number; actionLabel?: string; onAction?: () => void },
) => unknown;

/** What the scheduler needs of the downloads list. */
export interface SilentDownloadsContext {
  activeIds(): string[];
  remove(id: string): void;
  /** Opens the downloads dialog on its Finished tab. */
  openFinished(): void;
}

/** The summary toast of a pass that updated or failed anything. */
export function reportPass(result: PassResult, t: Translate, showToast: ShowToast, openFinished: () => void): void {
  const action = { duration: SUMMARY_TOAST_MS, actionLabel: t('settings.silent.viewUpdates'), onAction: openFinished };
  if (result.failed === 0) {
    showToast(t('settings.silent.updated', { count: result.updated }), 'success', action);
  } else if (result.updated > 0) {
    showToast(t('settings.silent.mixed', { updated: result.updated, failed: result.failed }), 'warning', action);
  } else {
    showToast(t('settings.silent.allFailed', { count: result.failed }), 'error', { duration: SUMMARY_TOAST_MS });
  }
}

/** Guests' servers from the guest session; registered users' from the web service, else the stored record. */
async function serversOf(user: StoredUser) {
  if (isGuestUser(user)) return loadUserServers(user);
  try {
    return await loadUserServers(user);
  } catch (error) {
    console.warn('[SilentUpdates] Using the stored server list:', error);
    return serverList(user.meta?.user_servers);
  }
}

let scheduler: SilentScheduler | null = null;

export function startSilentUpdateScheduler(
  getUser: () => StoredUser | null,
  t: Translate,
  showToastMessage: ShowToast,
  getDownloadsContext: () => SilentDownloadsContext,
): void {
  scheduler?.stop();
  const removeSilentDownloads = () => {
    const downloads = getDownloadsContext();
    for (const id of downloads.activeIds()) if (id.startsWith(SILENT_JOB_PREFIX)) downloads.remove(id);
  };
  scheduler = createSilentScheduler({
    storage: pageStorage(),
    events: window,
    hasUser: () => getUser() !== null,
    removeSilentDownloads,
    report: (result) => reportPass(result, t, showToastMessage, () => getDownloadsContext().openFinished()),
    runPass: async (control) => {
      const user = getUser();
      const native = await whenNativeReady();
      return runSilentPass(
        {
          activeDownloadIds: () => getDownloadsContext().activeIds(),
          loadServers: () => (user ? serversOf(user) : Promise.resolve([])),
          folderExists: (path) => native.fileExists(path),
          updaterFor: silentUpdater,
        },
        control,
      );
    },
  });
  scheduler.start();
}

export function stopSilentUpdateScheduler(): void {
  scheduler?.stop();
  scheduler = null;
}
