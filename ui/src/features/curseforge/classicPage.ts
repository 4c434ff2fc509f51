// What the Classic tabs share for one game directory: the installed list, the updates found,
// and the engine and service the frame provides.
import { createStore, type StoreApi } from 'zustand/vanilla';
import type { ClassicEngine, ClassicPlace } from './classicEngine';
import type { CfFile } from './model';
import type { CurseForgeService } from './service';
import type { InstalledClassic } from './tracking';

export interface ActiveJob {
  addonId: number | string;
  gameDir: string;
  progress: number;
  step: string;
  status: string;
}

export interface ClassicProviders {
  engine: ClassicEngine;
  service: CurseForgeService;
  /** The page-wide install jobs (shared with Default installs). */
  jobs: StoreApi<{ jobs: Record<string, ActiveJob> }>;
  openExternal: (url: string) => unknown;
  revealFolder: (gameDir: string, folder: string) => unknown;
  /** Subscribes to the frame's window events (silent updates done); answers the unsubscribe. */
  onSilentUpdatesCompleted: (run: () => void) => () => void;
  /** The write test of the AddOns folder: null when writable, else the reason. */
  addonsFolderProblem: (gameDir: string) => Promise<string | null>;
}

export interface InstalledState {
  entries: InstalledClassic[];
  updates: Record<number, CfFile>;
  loaded: boolean;
}

const stores = new Map<string, StoreApi<InstalledState>>();

export function installedStore(gameDir: string): StoreApi<InstalledState> {
  const key = gameDir.toLowerCase();
  let store = stores.get(key);
  if (!store) stores.set(key, (store = createStore<InstalledState>(() => ({ entries: [], updates: {}, loaded: false }))));
  return store;
}

/** Re-reads the installed list, then checks each entry for an update (failures count as none). */
export async function refreshInstalled(engine: ClassicEngine, place: ClassicPlace, options: { checkUpdates?: boolean } = {}): Promise<InstalledClassic[]> {
  const store = installedStore(place.gameDir);
  let entries: InstalledClassic[] = [];
  try {
    entries = await engine.installed(place);
  } catch (error) {
    console.error('[Classic] Reading the installed addons failed:', error);
  }
  store.setState({ entries, loaded: true });
  if (options.checkUpdates === false) return entries;
  const updates: Record<number, CfFile> = {};
  await Promise.all(
    entries.map(async (entry) => {
      try {
        const file = await engine.findUpdate(entry, place);
        if (file) updates[entry.id] = file;
      } catch (error) {
        console.warn(`[Classic] Update check of ${entry.title} failed:`, error);
      }
    }),
  );
  store.setState({ updates });
  return entries;
}

/** The permission dialogs of a game directory: the AddOns write test failed, or an operation hit a protected folder. */
export interface PermissionState {
  folderProblem: string | null;
  /** The user closed the folder dialog: the tabs do not offer it again until the folder is writable. */
  folderDismissed: boolean;
  permissionError: boolean;
}

const permissionStores = new Map<string, StoreApi<PermissionState>>();

export function permissionStore(gameDir: string): StoreApi<PermissionState> {
  const key = gameDir.toLowerCase();
  let store = permissionStores.get(key);
  if (!store) permissionStores.set(key, (store = createStore<PermissionState>(() => ({ folderProblem: null, folderDismissed: false, permissionError: false }))));
  return store;
}

let providers: ClassicProviders | null = null;
const waiting: ((p: ClassicProviders) => void)[] = [];

export function provideClassic(value: ClassicProviders): void {
  providers = value;
  waiting.splice(0).forEach((resolve) => resolve(value));
}

export function classicProviders(): Promise<ClassicProviders> {
  return providers ? Promise.resolve(providers) : new Promise((resolve) => waiting.push(resolve));
}

export function gameDirOf(gamePath: string): string {
  return gamePath.replace(/[\\/][^\\/]*$/, '');
}
