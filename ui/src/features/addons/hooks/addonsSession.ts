// One opening of the addons page for a game: the scan results, the catalogue, the groups
// file and everything the three tabs share. The tabs mount and unmount as the user switches
// between them, so this state lives here, per game directory, and ends when the last tab of
// the page goes (leaving the page).
import { createStore, type StoreApi } from 'zustand/vanilla';
import { t } from '@/i18n/i18n';
import { addonCategories, serverPosts, SERVER_POSTS_PER_PAGE, type AddonCategory } from '@/lib/webService';
import { whenNativeReady } from '@/native/native';
import type { AddonEngine } from '../addonEngine';
import type { Ambiguity } from '../detection/scan';
import { INSTALL_SETTLED_EVENT, gameDirKey } from '../engine/installRegistry';
import type { AddonContext, DeleteConfirmationRequest } from '../engine/runtime';
import type { CatalogAddon, InstalledAddon, InstalledMap } from '../model';
import { EMPTY_GROUPS, groupsFileName, type GroupsFile } from '@/components/groups/groupsFile';
import { openGroupsFile } from '@/components/groups/groupsStorage';
import { loadServerPosts, serverOptions, type ServerOption } from '../components/serverFilter';

export const STALE_SCAN_MS = 30_000;
export const EMPTY_RESCAN_MS = 200;
export { GROUPS_WRITE_MS } from '@/components/groups/groupsStorage';
export const SILENT_UPDATES_EVENT = 'silentAddonUpdatesCompleted';

export interface SessionState {
  installed: InstalledMap;
  scanned: boolean;
  scanning: boolean;
  catalog: CatalogAddon[];
  categories: AddonCategory[];
  /** The Browse server filter's choices. */
  servers: ServerOption[];
  ambiguities: Ambiguity[];
  /** The AddOns folder is not writable: the error to show. */
  folderProblem: string | null;
  permissionError: boolean;
  deleteConfirmation: DeleteConfirmationRequest | null;
  conflict: { folders: string[]; url: string } | null;
  /** A catalogue install that would overlap a repository import: the "Addon Already Installed" question. */
  alreadyInstalled: { record: CatalogAddon; repo: InstalledAddon } | null;
  deleting: number[];
  /** Unique keys waiting in Update All. */
  queued: string[];
  groups: GroupsFile;
}

export interface AddonsSession {
  key: string;
  gameDir: string;
  expansion: string;
  serverId: string;
  serverName: string;
  engine: AddonEngine;
  store: StoreApi<SessionState>;
  context(): AddonContext;
  rescan(): Promise<InstalledMap>;
  lastScanAt(): number;
  lastScanServer(): string;
  updateGroups(change: (file: GroupsFile) => GroupsFile): void;
  /** Takes an answered ambiguity off the queue; the next one shows. */
  answerAmbiguity(folder: string): void;
}

const sessions = new Map<string, { session: AddonsSession; users: number; end?: () => void }>();

/**
 * A scan's ambiguities behind those already waiting, each folder once, leaving out folders
 * the user already answered (a scan may run while the answer is still being carried out).
 * Answers the same list when nothing is added.
 */
export function enqueueAmbiguities(queue: Ambiguity[], found: readonly Ambiguity[], answered: ReadonlySet<string>): Ambiguity[] {
  const known = new Set(queue.map((a) => a.folder.toLowerCase()));
  const added = found.filter((ambiguity) => {
    const key = ambiguity.folder.toLowerCase();
    if (known.has(key) || answered.has(key)) return false;
    known.add(key);
    return true;
  });
  return added.length > 0 ? [...queue, ...added] : queue;
}

export function initialState(): SessionState {
  return {
    installed: {},
    scanned: false,
    scanning: false,
    catalog: [],
    categories: [],
    servers: [],
    ambiguities: [],
    folderProblem: null,
    permissionError: false,
    deleteConfirmation: null,
    conflict: null,
    alreadyInstalled: null,
    deleting: [],
    queued: [],
    groups: EMPTY_GROUPS,
  };
}

interface OpenInput {
  engine: AddonEngine;
  gamePath: string;
  expansion: string;
  serverId: string;
  serverName: string;
}

function gameFolderOf(path: string): string {
  let folder = path.trim().replace(/[\\/]+$/, '');
  if (/\.exe$/i.test(folder)) folder = folder.replace(/[\\/][^\\/]*$/, '');
  return folder;
}

function createSession(input: OpenInput): { session: AddonsSession; end: () => void } {
  const { engine, expansion, serverId, serverName } = input;
  const gameDir = gameFolderOf(input.gamePath);
  const store = createStore<SessionState>(() => initialState());
  let generation = 0;
  let scanAt = 0;
  let scanServer = '';
  let emptyRescanDone = false;
  const groupsFile = openGroupsFile(groupsFileName(expansion, serverId, 'default'));
  // Folders the user already answered in this opening: a scan running meanwhile must not ask again.
  const answered = new Set<string>();

  const set = (patch: Partial<SessionState>) => store.setState(patch);
  // The page's state shows the folders the shared file holder keeps.
  const unwatchGroups = groupsFile.store.subscribe(({ groups }) => set({ groups }));

  const context = (): AddonContext => ({
    gameDir,
    expansion,
    serverId,
    serverName,
    installed: store.getState().installed,
    catalog: store.getState().catalog,
    refresh: () => rescan(),
    onPermissionError: () => set({ permissionError: true }),
    onDeleteConfirmation: (request) => set({ deleteConfirmation: request }),
    closeDeleteConfirmation: () => set({ deleteConfirmation: null }),
    onConflict: (conflict) => set({ conflict }),
    onAmbiguities: (ambiguities) => queueAmbiguities(ambiguities),
    setDeleting: (ids, deleting) => {
      const now = new Set(store.getState().deleting);
      for (const id of ids) {
        if (deleting) now.add(id);
        else now.delete(id);
      }
      set({ deleting: [...now] });
    },
  });

  function queueAmbiguities(found: readonly Ambiguity[]): void {
    const queue = enqueueAmbiguities(store.getState().ambiguities, found, answered);
    if (queue !== store.getState().ambiguities) set({ ambiguities: queue });
  }

  /** Scans the folder; only the latest scan's result is applied. */
  async function rescan(): Promise<InstalledMap> {
    generation += 1;
    const mine = generation;
    const result = await engine.scanInstalledAddons(gameDir, {
      expansion,
      catalog: store.getState().catalog,
      setCatalog: (records) => set({ catalog: records }),
      onMatchedAddons: (entries) => {
        if (mine === generation) set({ installed: entries, scanned: true });
      },
      onAmbiguities: (ambiguities) => {
        if (mine === generation) queueAmbiguities(ambiguities);
      },
      setScanning: (scanning) => {
        if (mine === generation) set({ scanning });
      },
    });
    if (mine !== generation) return store.getState().installed;
    scanAt = Date.now();
    scanServer = serverId;
    set({ installed: result, scanned: true });
    // An empty list may be an AddOns folder still being written; look once more, once.
    if (Object.keys(result).length === 0 && !emptyRescanDone) {
      emptyRescanDone = true;
      setTimeout(() => void rescan(), EMPTY_RESCAN_MS);
    }
    return result;
  }

  async function loadServers(): Promise<void> {
    try {
      const [catalog, posts] = await Promise.all([
        engine.fetchFullCatalog(expansion),
        loadServerPosts((page) => serverPosts(page), (ms) => new Promise((resolve) => setTimeout(resolve, ms)), SERVER_POSTS_PER_PAGE),
      ]);
      if (store.getState().catalog.length === 0) set({ catalog });
      set({ servers: serverOptions(posts, expansion, catalog) });
    } catch (error) {
      console.warn('[Brimvale] Server filter unavailable:', error);
    }
  }

  async function open(): Promise<void> {
    void loadServers();
    void addonCategories(expansion)
      .then((categories) => set({ categories }))
      .catch((error: unknown) => console.warn('[Brimvale] Categories unavailable:', error));
    try {
      const native = await whenNativeReady();
      const check = await native.checkAddonsFolderWritable(gameDir);
      if (!check.writable) set({ folderProblem: check.error?.message || t('addonsPage.permission.unknownError') });
    } catch (error) {
      console.warn('[Brimvale] Could not test the AddOns folder:', error);
    }
    await rescan();
  }

  const onSettled = (event: Event) => {
    const detail = (event as CustomEvent<{ gameDir?: string }>).detail;
    if (gameDirKey(detail?.gameDir) === gameDirKey(gameDir)) void rescan();
  };
  const onSilentUpdates = () => void rescan();
  window.addEventListener(INSTALL_SETTLED_EVENT, onSettled);
  window.addEventListener(SILENT_UPDATES_EVENT, onSilentUpdates);

  const session: AddonsSession = {
    key: `${gameDirKey(gameDir)}|${expansion}|${serverId}`,
    gameDir,
    expansion,
    serverId,
    serverName,
    engine,
    store,
    context,
    rescan,
    lastScanAt: () => scanAt,
    lastScanServer: () => scanServer,
    answerAmbiguity(folder) {
      answered.add(folder.toLowerCase());
      set({ ambiguities: store.getState().ambiguities.filter((a) => a.folder.toLowerCase() !== folder.toLowerCase()) });
    },
    updateGroups: (change) => groupsFile.updateGroups(change),
  };

  void open();

  const end = () => {
    generation += 1;
    window.removeEventListener(INSTALL_SETTLED_EVENT, onSettled);
    window.removeEventListener(SILENT_UPDATES_EVENT, onSilentUpdates);
    unwatchGroups();
    void groupsFile.flush();
    void engine.leaveDirectory(gameDir);
  };
  return { session, end };
}

/** The page's session for this game; opened by the first tab, ended when the last one leaves. */
export function acquireSession(input: OpenInput): AddonsSession {
  const key = `${gameDirKey(gameFolderOf(input.gamePath))}|${input.expansion}|${input.serverId}`;
  let entry = sessions.get(key);
  if (!entry) {
    const created = createSession(input);
    entry = { session: created.session, users: 0, end: created.end };
    sessions.set(key, entry);
  }
  entry.users += 1;
  return entry.session;
}

export function releaseSession(session: AddonsSession): void {
  const entry = sessions.get(session.key);
  if (!entry) return;
  entry.users -= 1;
  // A tab switch releases one tab and acquires the next in the same commit; only a release
  // that nobody follows ends the page.
  setTimeout(() => {
    const current = sessions.get(session.key);
    if (current !== entry || entry.users > 0) return;
    sessions.delete(session.key);
    entry.end?.();
  }, 0);
}
