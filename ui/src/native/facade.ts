// The native facade: the one object through which page code reaches the core. Each method
// maps to one command; failures arrive as PageError, except where a method is documented
// below as never throwing or as answering a neutral value.
import { asBytes, base64ToBytes, bytesToBase64 } from './base64';
import type {
  CommandArgs,
  CommandName,
  CommandResult,
  ForwardedEventMap,
  ForwardedEventName,
  OpenDialogOptions,
  ServerLaunchData,
  SetupContext,
  SetupExportOptions,
  SetupImportOptions,
  WriteTestResult,
} from './commands';
import { EventBus, type BusHandler } from './eventBus';
import { PageError, isMissingCommand, toPageError } from './errors';
import * as paths from './paths';

export type Invoke = <K extends CommandName>(name: K, args: CommandArgs<K>) => Promise<CommandResult<K>>;

export interface WriteTestOutcome {
  writable: boolean;
  error: PageError | null;
}

export type Unsubscribe = () => void;

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}

async function fileContents(data: unknown): Promise<{ contents: string; encoding: 'utf8' | 'base64' }> {
  if (typeof data === 'string') return { contents: data, encoding: 'utf8' };
  const bytes = await asBytes(data);
  if (bytes) return { contents: bytesToBase64(bytes), encoding: 'base64' };
  return { contents: String(data ?? ''), encoding: 'utf8' };
}

const NOT_SETUP: SetupContext = { active: false, isDev: false, installDir: '' };

export class NativeFacade {
  platform = '';
  appVersion = '';
  pathSep: paths.PathSep;
  readonly bus = new EventBus();
  private userDataPath = '';

  constructor(
    private readonly invoke: Invoke,
    userAgentHint = '',
  ) {
    this.pathSep = paths.sepFor(undefined, userAgentHint);
  }

  /** Calls a command; a failure rejects with a PageError. */
  call = async <K extends CommandName>(name: K, args: CommandArgs<K>): Promise<CommandResult<K>> => {
    try {
      return await this.invoke(name, args);
    } catch (reason) {
      throw toPageError(reason);
    }
  };

  // ---- set up by the page-wide builder --------------------------------------------------

  setPlatform(platform: string): void {
    this.platform = platform;
    this.pathSep = paths.sepFor(platform);
  }

  setAppInfo(info: { platform: string; version: string }): void {
    this.setPlatform(info.platform);
    this.appVersion = info.version;
  }

  setUserDataPath(path: string): void {
    this.userDataPath = path;
  }

  // ---- application and configuration ----------------------------------------------------

  getConfig = async () => {
    const answer = await this.call('get_public_config', {});
    return { success: true as const, BACKEND_URL: answer.backendUrl };
  };

  getAppVersion = async () => {
    const info = await this.call('get_app_info', {});
    return { version: info.version, platform: info.platform };
  };

  getUserDataPath = (): string => this.userDataPath;

  // ---- credentials ----------------------------------------------------------------------

  storeToken = (token: string, backendUrl?: string) => this.call('store_auth_token', { token, backendUrl: backendUrl ?? null });
  retrieveToken = () => this.call('retrieve_auth_token', {});
  clearToken = () => this.call('clear_auth_token', {});
  storeUser = (user: unknown) => this.call('store_user', { user });
  retrieveUser = () => this.call('retrieve_user', {});
  clearUser = () => this.call('clear_user', {});
  storeGuestSession = (guestData: unknown) => this.call('store_guest_session', { guestData });
  retrieveGuestSession = () => this.call('retrieve_guest_session', {});
  clearGuestSession = () => this.call('clear_guest_session', {});
  checkGuestMode = () => this.call('check_guest_mode', {});
  setGuestMode = (isGuest: unknown) => this.call('set_guest_mode', { isGuest: Boolean(isGuest) });
  storeUuid = (uuid: string) => this.call('store_uuid', { uuid });
  isSafeStorageAvailable = () => this.call('is_safe_storage_available', {});

  /** Never throws. */
  retrieveUuid = async (): Promise<{ success: true; uuid: string } | { success: false; error: string }> => {
    try {
      const answer = await this.call('get_or_create_uuid', {});
      return { success: true, uuid: answer.uuid };
    } catch (error) {
      return { success: false, error: messageOf(error) || 'No UUID' };
    }
  };

  // ---- shell ----------------------------------------------------------------------------

  /** Never throws. */
  openExternalUrl = (url: string) => this.outcome(this.call('open_external_url', { url }), 'Failed to open URL');

  /** Never throws. */
  showItemInFolder = (filePath: string) =>
    this.outcome(this.call('show_item_in_folder', { filePath }), 'Failed to reveal item');

  showOpenDialog = (options?: OpenDialogOptions) => this.call('show_open_dialog', { options: options ?? null });
  openDirectory = (path: string) => this.call('open_path', { path });
  setWindowBackground = (color: string) => this.call('set_window_background', { color });
  getCacheInfo = () => this.call('get_cache_info', {});
  clearCache = () => this.call('clear_cache', {});

  // ---- settings and developer log -------------------------------------------------------

  getDevMode = () => this.call('get_dev_mode', {});
  setDevMode = (enabled: unknown) => this.call('set_dev_mode', { enabled: Boolean(enabled) });
  getDevLogPath = () => this.call('get_dev_log_path', {});

  /** Fire and forget. */
  sendDevLog = (level: string | undefined, message: string): void => {
    this.invoke('write_dev_log', { level: level || 'log', message }).catch(() => undefined);
  };

  getAppLanguage = () => this.call('get_app_language', {});
  setAppLanguage = (code: unknown) => this.call('set_app_language', { language: String(code) });
  exportSetupBackup = (options: SetupExportOptions) => this.call('setup_manager_export', options);
  importSetupBackup = (options: SetupImportOptions) => this.call('setup_manager_import', options);

  // ---- game folders ---------------------------------------------------------------------

  /** Null on failure (logged). */
  checkWowVersion = async (filePath: string): Promise<string | null> => {
    try {
      return await this.call('check_wow_version', { filePath });
    } catch (error) {
      console.error('[Brimvale] Could not check the game version:', error);
      return null;
    }
  };

  /** False on failure (logged). */
  checkInterfaceFolder = (directoryPath: string) => this.checkFolder('check_interface_folder', directoryPath);
  /** False on failure (logged). */
  checkAddonsFolder = (directoryPath: string) => this.checkFolder('check_addons_folder', directoryPath);

  /** Success or the failure's message, for callers that show an outcome instead of catching. */
  private async outcome(run: Promise<unknown>, fallback: string): Promise<{ success: boolean; error?: string }> {
    try {
      await run;
      return { success: true };
    } catch (error) {
      return { success: false, error: messageOf(error) || fallback };
    }
  }

  private async checkFolder(name: 'check_interface_folder' | 'check_addons_folder', directoryPath: string) {
    try {
      return await this.call(name, { directoryPath });
    } catch (error) {
      console.error(`[Brimvale] ${name} failed:`, error);
      return false;
    }
  }

  ensureAddonsFolder = (directoryPath: string) => this.call('ensure_addons_folder', { directoryPath });
  resolveAddonsDir = (directoryPath: string) => this.call('resolve_addons_dir', { directoryPath });

  // ---- files ----------------------------------------------------------------------------

  /** False on any failure. */
  fileExists = async (filePath: string): Promise<boolean> => {
    try {
      return (await this.call('fs_exists', { filePath })) === true;
    } catch {
      return false;
    }
  };

  readFile = (filePath: string) => this.call('fs_read_text', { filePath });

  readBinaryFile = async (filePath: string): Promise<Uint8Array> =>
    base64ToBytes(await this.call('fs_read_base64', { filePath }));

  writeFile = (filePath: string, data: unknown) => this.write(filePath, data, false);
  overwriteFile = (filePath: string, data: unknown) => this.write(filePath, data, true);

  private async write(filePath: string, data: unknown, overwrite: boolean) {
    const { contents, encoding } = await fileContents(data);
    return this.call('fs_write', { filePath, contents, encoding, overwrite });
  }

  /** A missing folder lists as empty. */
  readDir = async (directoryPath: string): Promise<string[]> => {
    try {
      return await this.call('fs_read_dir', { directoryPath });
    } catch (error) {
      if ((error as PageError).code === 'NOT_FOUND') return [];
      throw error;
    }
  };

  /** A missing folder lists as empty. */
  readDirAndFiles = async (directoryPath: string) => {
    try {
      return await this.call('fs_read_dir_and_files', { directoryPath });
    } catch (error) {
      if ((error as PageError).code === 'NOT_FOUND') return { files: [], directories: [] };
      throw error;
    }
  };

  createFolder = (directoryPath: string) => this.call('fs_create_dir', { directoryPath, hidden: false });
  createHiddenFolder = (directoryPath: string) => this.call('fs_create_dir', { directoryPath, hidden: true });
  deleteFolder = (targetPath: string) => this.call('fs_delete', { targetPath });
  deleteFile = this.deleteFolder;
  deleteUnknownAddonFolder = this.deleteFolder;
  copyFolder = (sourcePath: string, destinationPath: string) => this.call('fs_copy', { sourcePath, destinationPath });
  copyFile = this.copyFolder;
  getFileMtimeMs = (filePath: string) => this.call('fs_mtime_ms', { filePath });

  // ---- archives, TOC files, AddOns scan -------------------------------------------------

  saveZipFile = async (data: unknown, fileName: string) => {
    const bytes = (await asBytes(data)) ?? new TextEncoder().encode(String(data ?? ''));
    return this.call('save_zip_file', { fileName, contents: bytesToBase64(bytes) });
  };

  downloadZipFromUrl = (url: string, fileName: string, progressId?: string | number | null) =>
    this.call('download_zip_from_url', { url, fileName, progressId: progressId == null ? null : String(progressId) });

  extractZip = (zipPath: string, extractPath: string) => this.call('extract_zip', { zipPath, extractPath });
  scanAddonFolderMetadata = (addonsDir: string) => this.call('scan_addon_folder_metadata', { addonsDir });
  readTitleFromToc = (tocFilePath: string) => this.call('read_toc_title', { tocFilePath });
  readVersionFromToc = (tocFilePath: string) => this.call('read_toc_version', { tocFilePath });
  readDependenciesFromToc = (tocFilePath: string) => this.call('read_toc_dependencies', { tocFilePath });
  updateTocVersion = (addonPath: string, version: string) => this.call('update_toc_version', { addonPath, version });

  // ---- permissions and undo -------------------------------------------------------------

  detectLockedFiles = (folderPath: string) => this.call('detect_locked_files', { folderPath });
  checkAddonsFolderWritable = async (gameDir: string) =>
    withPageError(await this.call('check_addons_folder_writable', { gameDir }));
  fixAddonsFolderPermissions = async (gameDir: string) =>
    withPageError(await this.call('fix_addons_folder_permissions', { gameDir }));
  fixFilePermissions = (filePath: string) => this.call('fix_file_permissions', { filePath });
  forceFixPermissions = (folderPath: string) => this.call('force_fix_permissions', { folderPath });

  stageAddonFoldersForUndo = (addonsDir: string, folderNames: string[]) =>
    this.call('stage_addon_folders_for_undo', { addonsDir, folderNames });
  restoreStagedAddonFolders = (addonsDir: string, undoId: string) =>
    this.call('restore_staged_addon_folders', { addonsDir, undoId });
  purgeStagedAddonFolders = (addonsDir: string, undoId: string) =>
    this.call('purge_staged_addon_folders', { addonsDir, undoId });
  purgeStaleAddonUndo = (addonsDir: string, keepIds: string[] = []) =>
    this.call('purge_stale_addon_undo', { addonsDir, keepIds });

  // ---- game launch, monitor and sessions ------------------------------------------------

  launchExe = (exePath: string, serverData?: ServerLaunchData | null) =>
    this.call('launch_exe', { exePath, serverData: serverData ?? null });
  restartExe = (exePath: string) => this.call('restart_exe', { exePath });
  startProcessMonitoring = (exePath: string, serverId?: string | number | null, intervalMs = 5000) =>
    this.call('start_process_monitoring', { exePath, serverId: serverId == null ? null : String(serverId), intervalMs });
  stopProcessMonitoring = (exePath: string) => this.call('stop_process_monitoring', { exePath });
  updateSessionRealmlist = (exePath: string, realmlist?: string | null) =>
    this.call('update_session_realmlist', { exePath, realmlist: realmlist ?? null });
  loadSessions = (exePath: string) => this.call('load_sessions', { exePath });
  deleteSession = (exePath: string, index: number) => this.call('delete_session', { exePath, index });
  clearSessions = (exePath: string) => this.call('clear_sessions', { exePath });

  // ---- self-update and setup ------------------------------------------------------------

  checkForUpdates = () => this.call('check_for_updates', {});
  installUpdate = () => this.call('install_update', {});

  /** A core without the setup commands is never in setup mode. */
  isSetupMode = async (): Promise<boolean> => {
    try {
      return await this.call('is_setup_mode', {});
    } catch (error) {
      if (isMissingCommand(error)) return false;
      throw error;
    }
  };

  /** A core without the setup commands is never in setup mode. */
  getSetupContext = async (): Promise<SetupContext> => {
    try {
      return await this.call('get_setup_context', {});
    } catch (error) {
      if (isMissingCommand(error)) return { ...NOT_SETUP };
      throw error;
    }
  };

  finishSetup = (installDir: string) => this.call('finish_setup', { installDir });

  // ---- events ---------------------------------------------------------------------------

  on = <T = unknown>(name: string, handler: BusHandler<T>): Unsubscribe => this.bus.on(name, handler);
  off = <T = unknown>(name: string, handler: BusHandler<T>): void => this.bus.off(name, handler);

  private subscribe<E extends ForwardedEventName>(name: E) {
    return (handler: BusHandler<ForwardedEventMap[E]>): Unsubscribe => this.bus.on(name, handler);
  }

  onSetupExportProgress = this.subscribe('setup-manager-export-progress');
  onSetupInstallProgress = this.subscribe('setup-install-progress');
  onUpdateChecking = this.subscribe('update-checking');
  onUpdateAvailable = this.subscribe('update-available');
  onUpdateNotAvailable = this.subscribe('update-not-available');
  onUpdateProgress = this.subscribe('update-progress');
  onUpdateDownloaded = this.subscribe('update-downloaded');
  onUpdateError = this.subscribe('update-error');

  // ---- path helpers (bound to this platform's separator) --------------------------------

  pathNormalize = (p: string | null | undefined) => paths.pathNormalize(p, this.pathSep);
  pathJoin = (...parts: (string | null | undefined)[]) => paths.pathJoin(this.pathSep, ...parts);
  pathResolve = this.pathJoin;
  pathToStorage = (p: string | null | undefined) => paths.pathToStorage(p);
  pathRelative = (base: string, target: string) => paths.pathRelative(base, target, this.pathSep);
  pathIsAbsolute = (p: string | null | undefined) => paths.pathIsAbsolute(p, this.pathSep);
  pathDirname = (p: string | null | undefined) => paths.pathDirname(p, this.pathSep);
  pathShort = (p: string | null | undefined) => paths.pathShort(p, this.pathSep);
}

function withPageError(result: WriteTestResult): WriteTestOutcome {
  const error = result.error;
  return {
    writable: result.writable,
    error: typeof error === 'string' && error !== '' ? new PageError(error) : null,
  };
}
