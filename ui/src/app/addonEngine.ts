// The page's one addon engine, wired to the real services: the native facade, the web
// service through the page's HTTP client, the downloads list, toasts and translations.
import { showToastMessage } from '@/components/toasts/toastStore';
import { createAddonEngine, type AddonEngine } from '@/features/addons/addonEngine';
import { createNativeGithub } from '@/features/addons/nativeGithub';
import { createAddonsTabs } from '@/features/addons/components/AddonsTabs';
import { createAddonWebService } from '@/features/addons/detection/webService';
import { downloadsList } from '@/features/downloads/downloadsList';
import { t } from '@/i18n/i18n';
import { registerServerTabContent } from '@/lib/serverTabs';
import { knownBackendUrl } from '@/lib/webServiceBase';
import type { DownloadProgressEvent } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { listen } from '@/native/transport';

let engine: Promise<AddonEngine> | undefined;

export function getAddonEngine(): Promise<AddonEngine> {
  engine ??= whenNativeReady().then((native) =>
    createAddonEngine({
      native,
      github: createNativeGithub(native),
      service: createAddonWebService({ knownBaseUrl: knownBackendUrl }),
      downloads: {
        addDownload: (id, record) => downloadsList.addDownload(id, record),
        updateDownload: (id, changes) => downloadsList.updateDownload(id, changes),
        removeDownload: (id) => downloadsList.removeDownload(id),
        completeDownload: (id, fallback) => downloadsList.completeDownload(id, fallback),
      },
      toast: (message, type, options) => showToastMessage(message, type, options),
      t,
      onDownloadProgress: (handler) => listen('addon-download-progress', (payload) => handler(payload as DownloadProgressEvent)),
    }),
  );
  return engine;
}

// The server page's addon tabs for Default clients show the addons page over this engine.
registerServerTabContent('default', createAddonsTabs(getAddonEngine));
