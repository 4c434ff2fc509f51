// The page-wide downloads list: active downloads with their progress and a finished history
// that survives restarts. A zustand store, so install code outside React can feed it.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { STORAGE_KEYS } from '@/lib/config';

export const DEFAULT_DOWNLOAD_IMAGE = 'public/default-image.jpg';
export const FINISHED_LIMIT = 20;
export const UPDATE_BATCH_MS = 150;

export type DownloadStatus = 'downloading' | 'installing' | 'completed' | 'error';
export type DownloadType = 'addon' | 'mod';

export interface DownloadRecord {
  id: string;
  type: DownloadType;
  name: string;
  /** An image URL, or a number: a media id of the web service. */
  image?: string | number;
  serverName?: string;
  status: DownloadStatus;
  progress: number;
  step?: string;
  downloadedBytes?: number;
  totalBytes?: number;
  /** Milliseconds since the epoch. */
  startTime: number;
}

export interface FinishedDownload {
  id: string;
  type: DownloadType;
  name: string;
  image: string | number;
  serverName: string;
  /** ISO-8601 time. */
  completedAt: string;
  status: 'completed';
}

export type NewDownload = Partial<Omit<DownloadRecord, 'id'>>;
export type DownloadChanges = Partial<Omit<DownloadRecord, 'id'>>;

export interface DownloadsState {
  downloads: Record<string, DownloadRecord>;
  finished: FinishedDownload[];
}

export interface DownloadsListDeps {
  now?: () => number;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
  storage?: Pick<Storage, 'getItem' | 'setItem'> | null;
}

export function isActive(download: DownloadRecord): boolean {
  return download.status === 'downloading' || download.status === 'installing';
}

export function activeDownloads(state: DownloadsState): DownloadRecord[] {
  return Object.values(state.downloads)
    .filter(isActive)
    .sort((a, b) => a.startTime - b.startTime);
}

export function activeCount(state: DownloadsState): number {
  return Object.values(state.downloads).filter(isActive).length;
}

function readFinished(storage: DownloadsListDeps['storage']): FinishedDownload[] {
  try {
    const parsed: unknown = JSON.parse(storage?.getItem(STORAGE_KEYS.finishedDownloads) ?? '[]');
    if (!Array.isArray(parsed)) return [];
    return parsed
      .filter((entry): entry is FinishedDownload => !!entry && typeof entry === 'object' && typeof entry.id === 'string')
      .slice(0, FINISHED_LIMIT);
  } catch {
    return [];
  }
}

function browserStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export type DownloadsList = ReturnType<typeof createDownloadsList>;

export function createDownloadsList(deps: DownloadsListDeps = {}) {
  const now = deps.now ?? (() => Date.now());
  const setTimer = deps.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = deps.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const storage = deps.storage === undefined ? browserStorage() : deps.storage;

  const store: StoreApi<DownloadsState> = createStore<DownloadsState>(() => ({
    downloads: {},
    finished: readFinished(storage),
  }));

  const pending = new Map<string, DownloadChanges>();
  let timer: unknown;
  let lastFlush = Number.NEGATIVE_INFINITY;

  function flush(): void {
    timer = undefined;
    lastFlush = now();
    if (pending.size === 0) return;
    const downloads = { ...store.getState().downloads };
    for (const [id, changes] of pending) {
      const current = downloads[id];
      if (current) downloads[id] = { ...current, ...changes, id };
    }
    pending.clear();
    store.setState({ downloads });
  }

  function dropPending(id: string): DownloadChanges | undefined {
    const changes = pending.get(id);
    pending.delete(id);
    if (pending.size === 0 && timer !== undefined) {
      clearTimer(timer);
      timer = undefined;
    }
    return changes;
  }

  function setFinished(finished: FinishedDownload[]): void {
    store.setState({ finished });
    try {
      storage?.setItem(STORAGE_KEYS.finishedDownloads, JSON.stringify(finished));
    } catch (error) {
      console.error('[Downloads] Could not store the finished downloads:', error);
    }
  }

  return {
    store,

    addDownload(id: string, record: NewDownload = {}): void {
      dropPending(id);
      const download: DownloadRecord = {
        type: 'addon',
        name: '',
        progress: 0,
        ...record,
        id,
        status: record.status ?? 'downloading',
        startTime: record.startTime ?? now(),
      };
      store.setState({ downloads: { ...store.getState().downloads, [id]: download } });
    },

    /** Changes are merged and published together, at most every UPDATE_BATCH_MS. */
    updateDownload(id: string, changes: DownloadChanges): void {
      pending.set(id, { ...pending.get(id), ...changes });
      if (timer !== undefined) return;
      const wait = Math.max(0, lastFlush + UPDATE_BATCH_MS - now());
      timer = setTimer(flush, wait);
    },

    removeDownload(id: string): void {
      dropPending(id);
      const { [id]: _removed, ...rest } = store.getState().downloads;
      store.setState({ downloads: rest });
    },

    /** Moves the download to the finished history; missing fields come from `fallback`. */
    completeDownload(id: string, fallback: Partial<DownloadRecord> = {}): void {
      const latest = { ...store.getState().downloads[id], ...dropPending(id) } as Partial<DownloadRecord>;
      const finishedAt = now();
      const record: FinishedDownload = {
        id: `${id}-finished-${finishedAt}`,
        type: latest.type ?? fallback.type ?? 'addon',
        name: latest.name || fallback.name || 'Unknown',
        image: latest.image ?? fallback.image ?? DEFAULT_DOWNLOAD_IMAGE,
        serverName: latest.serverName || fallback.serverName || 'Unknown',
        completedAt: new Date(finishedAt).toISOString(),
        status: 'completed',
      };
      const { [id]: _done, ...rest } = store.getState().downloads;
      store.setState({ downloads: rest });
      setFinished([record, ...store.getState().finished].slice(0, FINISHED_LIMIT));
    },

    clearFinishedDownloads(): void {
      setFinished([]);
    },

    removeFinishedDownload(id: string): void {
      setFinished(store.getState().finished.filter((entry) => entry.id !== id));
    },
  };
}

/** The page's one downloads list. */
export const downloadsList = createDownloadsList();
export const {
  addDownload,
  updateDownload,
  removeDownload,
  completeDownload,
  clearFinishedDownloads,
  removeFinishedDownload,
} = downloadsList;
