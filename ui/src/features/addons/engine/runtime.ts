// The pieces every part of the engine shares: its dependencies, the install lock and
// registry, the caches, the undo batches kept alive, progress routing, and the context a
// caller (the addons page, silent updates, the test hook) passes with each operation.
import type { CatalogAccess } from '../detection/catalog';
import { InstallLock, sleep, type Clock } from '../concurrency';
import type { AddonNative, DownloadProgress, DownloadsSink, ShowToast, ToastOptions, ToastType, Translate } from '../deps';
import type { FingerprintFetcher } from '../detection/fingerprints';
import type { GithubAccess } from '../github';
import { gameDirKey, type InstallRegistry } from './installRegistry';
import type { CatalogAddon, InstalledAddon, InstalledMap } from '../model';
import type { Ambiguity } from '../detection/scan';
import type { AddonWebService } from '../detection/webService';

/** What the caller of an operation passes along: where, for whom, and how to talk back. */
export interface AddonContext {
  gameDir: string;
  expansion: string;
  serverId?: string | number;
  serverName?: string;
  /** The installed-addon map of the last scan. */
  installed?: InstalledMap;
  /** The catalogue the page has loaded. */
  catalog?: CatalogAddon[];
  /** Background work: failures are thrown instead of shown, no toasts. */
  silent?: boolean;
  /** First word of the download entry ids ("silent" for background updates; default "addon"). */
  jobIdPrefix?: string;
  /** Do not rescan after the operation (a queue of operations rescans once at its end). */
  skipRefresh?: boolean;
  /** Rescans the game directory and answers the new installed map. */
  refresh?: () => Promise<InstalledMap | void>;
  onPermissionError?: (error: unknown) => void;
  onDeleteConfirmation?: (request: DeleteConfirmationRequest) => void;
  closeDeleteConfirmation?: () => void;
  onConflict?: (conflict: { folders: string[]; url: string }) => void;
  onAmbiguities?: (ambiguities: Ambiguity[]) => void;
  /** Marks addon ids as being deleted (their cards fade) or not. */
  setDeleting?: (addonIds: number[], deleting: boolean) => void;
}

export interface DeleteConfirmationRequest {
  mode: 'installation' | 'deletion';
  /** The addon being deleted, or the installed member of the family being replaced. */
  addon: InstalledAddon | CatalogAddon;
  /** The addon being installed (installation mode). */
  record?: CatalogAddon;
  parents: CatalogAddon[];
  children: CatalogAddon[];
}

/** Undo batches that must survive a stale purge: offers on screen, and old versions an install holds. */
export class UndoBatches {
  private readonly offers = new Map<string, Set<string>>();
  private readonly installs = new Map<string, Set<string>>();

  private set(map: Map<string, Set<string>>, gameDir: string): Set<string> {
    const key = gameDirKey(gameDir);
    let set = map.get(key);
    if (!set) {
      set = new Set();
      map.set(key, set);
    }
    return set;
  }

  keepOffer(gameDir: string, id: string): void {
    this.set(this.offers, gameDir).add(id);
  }

  releaseOffer(gameDir: string, id: string): void {
    this.set(this.offers, gameDir).delete(id);
  }

  hasOffer(gameDir: string, id: string): boolean {
    return this.set(this.offers, gameDir).has(id);
  }

  keepInstall(gameDir: string, id: string): void {
    this.set(this.installs, gameDir).add(id);
  }

  releaseInstall(gameDir: string, id: string): void {
    this.set(this.installs, gameDir).delete(id);
  }

  /** Ids to keep at a scan start. */
  kept(gameDir: string): string[] {
    return [...this.set(this.offers, gameDir), ...this.set(this.installs, gameDir)];
  }

  /** Leaving the page forgets the offers; batches of running installs stay. */
  forgetOffers(gameDir: string): string[] {
    this.offers.delete(gameDirKey(gameDir));
    return [...this.set(this.installs, gameDir)];
  }
}

/** Routes `addon-download-progress` events to the download that asked for them. */
export class ProgressRouter {
  private readonly handlers = new Map<string, (event: DownloadProgress) => void>();

  constructor(subscribe?: (handler: (event: DownloadProgress) => void) => () => void) {
    subscribe?.((event) => {
      if (event && typeof event.id === 'string') this.handlers.get(event.id)?.(event);
    });
  }

  watch(id: string, handler: (event: DownloadProgress) => void): () => void {
    this.handlers.set(id, handler);
    return () => {
      if (this.handlers.get(id) === handler) this.handlers.delete(id);
    };
  }
}

export interface Runtime {
  native: AddonNative;
  github: GithubAccess;
  service: AddonWebService;
  downloads: DownloadsSink;
  t: Translate;
  clock: Clock;
  lock: InstallLock;
  registry: InstallRegistry;
  catalog: CatalogAccess;
  fingerprints: FingerprintFetcher;
  undo: UndoBatches;
  progress: ProgressRouter;
  showToast: ShowToast;
}

/** A toast, unless the operation runs silently. */
export function notify(rt: Runtime, ctx: Pick<AddonContext, 'silent'>, message: string, type: ToastType, options?: ToastOptions): void {
  if (!ctx.silent) rt.showToast(message, type, options);
}

export function wait(rt: Runtime, ms: number): Promise<void> {
  return sleep(rt.clock, ms);
}

export { InstallLock };
