// Argument and result types of every core command the page calls. The facade is typed
// against this map, so a misspelt key or a wrong result shape fails the type check.

export type BlockerType = 'read-only' | 'locked' | 'unknown';

/** What a failing command answers with. */
export interface CommandErrorRecord {
  code: string;
  message: string;
  path?: string;
  blockerType?: BlockerType;
}

export interface AppInfo {
  version: string;
  platform: string;
  name: string;
}

export interface PublicConfig {
  backendUrl: string;
  /** The CurseForge CDN domain, with ":port" when the build names one. */
  curseforgeCdn?: string;
}

export interface SuccessRecord {
  success: boolean;
  error?: string;
}

export interface TokenRecord extends SuccessRecord {
  token?: string;
}

/** A user record as the web service and the credential store hold it. */
export interface StoredUser {
  id: number | string;
  username?: string;
  display_name?: string;
  email?: string;
  meta?: Record<string, unknown>;
  isGuest?: boolean;
  [key: string]: unknown;
}

export interface UserRecord extends SuccessRecord {
  user?: StoredUser;
}

export interface GuestSessionRecord extends SuccessRecord {
  guestData?: unknown;
}

export interface GuestModeRecord extends SuccessRecord {
  isGuest?: boolean;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  properties?: string[];
  filters?: DialogFilter[];
}

export interface CacheInfo {
  totalBytes: number;
  entries: unknown[];
  userDataPath: string;
}

export interface ClearCacheResult {
  freedBytes: number;
  remainingBytes: number;
  failed: unknown[];
}

export interface SetupContext {
  active: boolean;
  isDev: boolean;
  installDir: string;
}

export interface DirAndFiles {
  files: string[];
  directories: string[];
}

export interface WriteTestResult {
  writable: boolean;
  error: string | null;
}

export interface StagedUndo {
  undoId: string;
  folders: string[];
}

export interface RestoredUndo {
  restored: string[];
  skipped: string[];
}

export interface ServerLaunchData {
  s_dir?: string;
  s_version?: string;
  s_realmlist?: string;
  [key: string]: unknown;
}

export interface PlaySession {
  startTime: string;
  endTime: string;
  durationMinutes: number;
  realmlist: string;
}

export interface SetupExportOptions {
  sourceWowDir: string;
  backupType?: string;
}

export interface SetupExportResult {
  success: boolean;
  canceled?: boolean;
  outputPath?: string;
  bytes?: number;
  backupType?: string;
  includedPaths?: string[];
  message?: string;
  errorCode?: string;
}

export interface SetupImportOptions {
  zipPath: string;
  targetWowDir: string;
}

export interface SetupImportResult {
  success: boolean;
  restoredPaths?: string[];
  skippedPaths?: string[];
  backupType?: string;
  createdAt?: string;
  sourceWowDir?: string;
  message?: string;
  errorCode?: string;
}

export interface HttpRequestArgs {
  url: string;
  method?: string;
  headers?: Record<string, string>;
  body?: string;
  bodyEncoding?: 'utf8' | 'base64';
  timeoutMs?: number;
}

export interface HttpAnswer {
  status: number;
  statusText: string;
  headers: Record<string, string>;
  body: string;
  encoding: 'utf8' | 'base64';
}

/** Per-folder records of an AddOns scan; their fields belong to the installed-addon detection. */
export type AddonFolderScan = Record<string, Record<string, unknown>>;

export interface CurseForgeSearchArgs {
  gameVersion: string;
  searchFilter?: string;
  categoryId?: number;
  sortField?: number;
  sortOrder?: string;
  index?: number;
  pageSize?: number;
}

export interface GithubRepoInfo {
  owner: string;
  repo: string;
  defaultBranch: string;
  branches: string[];
  tags: string[];
}

export interface GithubFingerprint {
  type: string;
  value: string;
}

type None = Record<string, never>;
type FilePathArg = { filePath: string };
type DirArg = { directoryPath: string };
type ExeArg = { exePath: string };
type UndoArgs = { addonsDir: string; undoId: string };
type GithubRepoArgs = { owner: string; repo: string; gitRef?: string | null };

/** name -> [arguments, result] */
export interface CommandMap {
  get_app_info: [None, AppInfo];
  set_window_background: [{ color: string }, null];
  open_external_url: [{ url: string }, null];
  open_path: [{ path: string }, null];
  show_item_in_folder: [FilePathArg, null];
  show_open_dialog: [{ options?: OpenDialogOptions | null }, string[]];
  get_app_language: [None, string | null];
  set_app_language: [{ language: string }, string];
  get_dev_mode: [None, { enabled: boolean }];
  set_dev_mode: [{ enabled: boolean }, { enabled: boolean }];
  get_public_config: [None, PublicConfig];
  get_user_data_path: [None, string];
  store_auth_token: [{ token: string; backendUrl?: string | null }, SuccessRecord];
  retrieve_auth_token: [None, TokenRecord];
  clear_auth_token: [None, SuccessRecord];
  store_user: [{ user: unknown }, SuccessRecord];
  retrieve_user: [None, UserRecord];
  clear_user: [None, SuccessRecord];
  store_guest_session: [{ guestData: unknown }, SuccessRecord];
  retrieve_guest_session: [None, GuestSessionRecord];
  clear_guest_session: [None, SuccessRecord];
  check_guest_mode: [None, GuestModeRecord];
  set_guest_mode: [{ isGuest: boolean }, SuccessRecord];
  get_or_create_uuid: [None, { uuid: string }];
  store_uuid: [{ uuid: string }, SuccessRecord];
  is_safe_storage_available: [None, { available: boolean }];
  write_dev_log: [{ level: string; message: string }, null];
  get_dev_log_path: [None, string];
  check_for_updates: [None, null];
  install_update: [None, null];
  is_setup_mode: [None, boolean];
  get_setup_context: [None, SetupContext];
  finish_setup: [{ installDir: string }, null];
  get_cache_info: [None, CacheInfo];
  clear_cache: [None, ClearCacheResult];
  check_wow_version: [FilePathArg, string | null];
  read_toc_title: [{ tocFilePath: string }, string | null];
  read_toc_version: [{ tocFilePath: string }, string | null];
  update_toc_version: [{ addonPath: string; version: string }, null];
  read_toc_dependencies: [{ tocFilePath: string }, string[]];
  scan_addon_folder_metadata: [{ addonsDir: string }, AddonFolderScan];
  stage_addon_folders_for_undo: [{ addonsDir: string; folderNames: string[] }, StagedUndo];
  restore_staged_addon_folders: [UndoArgs, RestoredUndo];
  purge_staged_addon_folders: [UndoArgs, null];
  purge_stale_addon_undo: [{ addonsDir: string; keepIds?: string[] }, null];
  detect_locked_files: [{ folderPath: string }, string[]];
  check_addons_folder_writable: [{ gameDir: string }, WriteTestResult];
  fix_addons_folder_permissions: [{ gameDir: string }, WriteTestResult];
  fix_file_permissions: [FilePathArg, null];
  force_fix_permissions: [{ folderPath: string }, null];
  fs_exists: [FilePathArg, boolean];
  fs_read_text: [FilePathArg, string];
  fs_read_base64: [FilePathArg, string];
  fs_write: [{ filePath: string; contents: string; encoding?: 'utf8' | 'base64'; overwrite?: boolean }, null];
  fs_read_dir: [DirArg, string[]];
  fs_read_dir_and_files: [DirArg, DirAndFiles];
  fs_create_dir: [{ directoryPath: string; hidden?: boolean }, null];
  fs_delete: [{ targetPath: string }, null];
  fs_copy: [{ sourcePath: string; destinationPath: string }, null];
  fs_mtime_ms: [FilePathArg, number | null];
  wow_file_exists: [FilePathArg, boolean];
  read_wow_text_file: [FilePathArg, string];
  write_wow_text_file: [{ filePath: string; contents: string; overwrite?: boolean }, null];
  read_wow_dir: [DirArg, string[]];
  check_interface_folder: [DirArg, boolean];
  check_addons_folder: [DirArg, boolean];
  ensure_addons_folder: [DirArg, null];
  resolve_addons_dir: [DirArg, string];
  save_zip_file: [{ fileName: string; contents: string }, string];
  extract_zip: [{ zipPath: string; extractPath: string }, null];
  setup_manager_export: [SetupExportOptions, SetupExportResult];
  setup_manager_import: [SetupImportOptions, SetupImportResult];
  launch_exe: [{ exePath: string; serverData: ServerLaunchData | null }, null];
  restart_exe: [ExeArg, { success: boolean; message: string }];
  start_process_monitoring: [{ exePath: string; serverId?: string | null; intervalMs?: number }, null];
  stop_process_monitoring: [ExeArg, null];
  update_session_realmlist: [{ exePath: string; realmlist?: string | null }, null];
  load_sessions: [ExeArg, PlaySession[]];
  delete_session: [{ exePath: string; index: number }, PlaySession[]];
  clear_sessions: [ExeArg, PlaySession[]];
  http_request: [HttpRequestArgs, HttpAnswer];
  download_zip_from_url: [{ url: string; fileName: string; progressId: string | null }, string];
  curseforge_search: [CurseForgeSearchArgs, { addons: unknown[]; pagination?: Record<string, unknown> }];
  curseforge_addon_details: [{ addonId: number }, Record<string, unknown>];
  curseforge_addon_files: [{ addonId: number; gameVersionTypeId?: number; gameVersion?: string }, Record<string, unknown>[]];
  curseforge_categories: [None, { parentCategories: unknown[]; childCategories: unknown[]; allCategories: unknown[] }];
  curseforge_download_url: [{ modId: number; fileId: number }, string];
  github_inspect_repo: [{ owner: string; repo: string }, GithubRepoInfo];
  github_fingerprint: [GithubRepoArgs, GithubFingerprint];
  github_download_zipball: [GithubRepoArgs, string];
}

export type CommandName = keyof CommandMap;
export type CommandArgs<K extends CommandName> = CommandMap[K][0];
export type CommandResult<K extends CommandName> = CommandMap[K][1];

// ---- events the core pushes --------------------------------------------------------------

export interface UpdateOffer {
  version: string;
  notes: string | null;
}

export interface ProcessStatus {
  exePath: string;
  serverId: string | null;
  running: boolean;
}

export interface SessionEnded {
  exePath: string;
  serverId: string | null;
  session: PlaySession;
}

export interface DownloadProgressEvent {
  id: string;
  loaded: number;
  total: number | null;
  percent: number | null;
}

/** The native events the facade re-emits on its local bus, with their payloads. */
export interface ForwardedEventMap {
  'process-status-update': ProcessStatus;
  'session-ended': SessionEnded;
  'setup-manager-export-progress': { percent: number };
  'update-checking': null;
  'update-available': UpdateOffer;
  'update-not-available': null;
  'update-progress': number;
  'update-downloaded': UpdateOffer;
  'update-error': string;
  'setup-install-progress': { percent: number; step: string };
}

export type ForwardedEventName = keyof ForwardedEventMap;

export const FORWARDED_EVENTS: readonly ForwardedEventName[] = [
  'process-status-update',
  'session-ended',
  'setup-manager-export-progress',
  'update-checking',
  'update-available',
  'update-not-available',
  'update-progress',
  'update-downloaded',
  'update-error',
  'setup-install-progress',
];
