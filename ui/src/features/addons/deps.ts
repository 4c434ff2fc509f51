// What the engine is given. Everything the engine touches outside itself comes in here, so
// the same code runs against a fake bridge under Vitest and against the core in the page.
import type { NativeFacade } from '@/native/facade';
import type { Clock } from './concurrency';
import type { GithubAccess } from './github';
import type { AddonWebService } from './detection/webService';

/** The native facade methods the engine calls. */
export type AddonNative = Pick<
  NativeFacade,
  | 'getUserDataPath'
  | 'resolveAddonsDir'
  | 'ensureAddonsFolder'
  | 'fileExists'
  | 'readFile'
  | 'overwriteFile'
  | 'writeFile'
  | 'readDir'
  | 'readDirAndFiles'
  | 'createFolder'
  | 'deleteFolder'
  | 'deleteFile'
  | 'copyFolder'
  | 'copyFile'
  | 'getFileMtimeMs'
  | 'downloadZipFromUrl'
  | 'extractZip'
  | 'scanAddonFolderMetadata'
  | 'readTitleFromToc'
  | 'readVersionFromToc'
  | 'updateTocVersion'
  | 'detectLockedFiles'
  | 'fixFilePermissions'
  | 'forceFixPermissions'
  | 'stageAddonFoldersForUndo'
  | 'restoreStagedAddonFolders'
  | 'purgeStagedAddonFolders'
  | 'purgeStaleAddonUndo'
  | 'pathJoin'
  | 'pathNormalize'
  | 'pathDirname'
>;

export interface DownloadProgress {
  id: string;
  loaded: number;
  total: number | null;
  percent: number | null;
}

/** The downloads list as the engine feeds it (shape of the page's downloads list). */
export interface DownloadsSink {
  addDownload(id: string, record: Record<string, unknown>): void;
  updateDownload(id: string, changes: Record<string, unknown>): void;
  removeDownload(id: string): void;
  completeDownload(id: string, fallback?: Record<string, unknown>): void;
}

export type ToastType = 'success' | 'error' | 'warning' | 'info';

export interface ToastOptions {
  duration?: number;
  actionLabel?: string;
  onAction?: () => void;
  onExpire?: () => void;
}

export type ShowToast = (message: string, type?: ToastType, options?: ToastOptions) => unknown;
export type Translate = (key: string, params?: Record<string, unknown>) => string;

export interface EngineDeps {
  native: AddonNative;
  github: GithubAccess;
  service: AddonWebService;
  downloads: DownloadsSink;
  toast: ShowToast;
  t: Translate;
  clock?: Clock;
  /** Subscribes to `addon-download-progress`; answers the unsubscribe function. */
  onDownloadProgress?: (handler: (event: DownloadProgress) => void) => () => void;
  /** Lets the page paint between the early publication of a scan and its update checks. */
  yieldToPage?: () => Promise<void>;
  /** Announces that the last active install ended (default: a window event). */
  onInstallsSettled?: (detail: { gameDir: string; addonId: number | string }) => void;
}
