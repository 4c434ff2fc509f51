// The Classic (CurseForge) addon tabs, wired to the addon engine's install lock and registry,
// the downloads list, toasts and the core: Classic and Default installs share one lock and
// the limit of three.
import { showToastMessage } from '@/components/toasts/toastStore';
import { createClassicEngine } from '@/features/curseforge/classicEngine';
import { provideClassic } from '@/features/curseforge/classicPage';
import { ClassicTabContent } from '@/features/curseforge/ClassicTabs';
import { createCurseForgeService } from '@/features/curseforge/service';
import { createClassicSilentUpdater } from '@/features/curseforge/silentUpdates';
import { downloadsList } from '@/features/downloads/downloadsList';
import { t } from '@/i18n/i18n';
import { openExternal } from '@/lib/externalLinks';
import { registerServerTabContent } from '@/lib/serverTabs';
import { registerSilentUpdater } from '@/lib/silentUpdaters';
import type { DownloadProgressEvent } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { listen } from '@/native/transport';
import { getAddonEngine } from './addonEngine';

export const SILENT_UPDATES_COMPLETED_EVENT = 'silentAddonUpdatesCompleted';

export async function installClassicAddons(): Promise<void> {
  registerServerTabContent('classic', ClassicTabContent);
  const [native, addonEngine] = await Promise.all([whenNativeReady(), getAddonEngine()]);
  const cdnDomain = await native
    .call('get_public_config', {})
    .then((config) => config.curseforgeCdn || undefined)
    .catch(() => undefined);
  const service = createCurseForgeService(native, { cdnDomain });
  const engine = createClassicEngine({
    native,
    service,
    lock: addonEngine.lock,
    registry: addonEngine.registry,
    downloads: downloadsList,
    toast: (message, type, options) => showToastMessage(message, type, options),
    t,
    clock: { now: () => Date.now(), setTimer: (run, ms) => setTimeout(run, ms), clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>) },
    onDownloadProgress: (handler) => listen('addon-download-progress', (payload) => handler(payload as DownloadProgressEvent)),
  });
  registerSilentUpdater('classic', createClassicSilentUpdater(engine));
  provideClassic({
    engine,
    service,
    jobs: addonEngine.registry.store,
    openExternal: (url) => openExternal(url),
    revealFolder: async (gameDir, folder) => {
      const addonsDir = await native.resolveAddonsDir(gameDir);
      if (folder && !(await native.readDir(addonsDir)).includes(folder)) throw new Error(`${folder} is not in AddOns`);
      await native.openDirectory(folder ? native.pathJoin(addonsDir, folder) : addonsDir);
    },
    addonsFolderProblem: async (gameDir) => {
      const check = await native.checkAddonsFolderWritable(gameDir);
      return check.writable ? null : check.error?.message || t('addonsPage.permission.unknownError');
    },
    onSilentUpdatesCompleted: (run) => {
      window.addEventListener(SILENT_UPDATES_COMPLETED_EVENT, run);
      return () => window.removeEventListener(SILENT_UPDATES_COMPLETED_EVENT, run);
    },
  });
}
