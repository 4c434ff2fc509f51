// Browse Addons' remembered choices: the view, hide-installed and the paging mode in browser
// storage, and the per-expansion-and-server snapshot kept for the page's lifetime.
import type { CatalogAddon } from '../model';
import type { BrowseSort } from './browseListing';

export const VIEW_KEY = 'brimvale_browse_view_mode';
export const HIDE_INSTALLED_KEY = 'brimvale_browse_hide_installed';
export const PAGINATION_KEY = 'brimvale_browse_pagination_mode';
export const PAGINATION_EVENT = 'browsePaginationModeChanged';
export const INFINITE_MARGIN_PX = 1000;
export const INFINITE_RETRY_MS = 250;
export const SEARCH_DEBOUNCE_MS = 500;
export const SEARCH_SPINNER_MS = 300;

export type ViewMode = 'default' | 'simple' | 'grid';
export type PaginationMode = 'infinite' | 'pages';

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // storage unavailable: the choice lasts for this page only
  }
}

export function storedView(): ViewMode {
  const value = read(VIEW_KEY);
  return value === 'simple' || value === 'grid' ? value : 'default';
}

export function storedHideInstalled(): boolean {
  return read(HIDE_INSTALLED_KEY) === 'true';
}

export function storedPagination(): PaginationMode {
  return read(PAGINATION_KEY) === 'pages' ? 'pages' : 'infinite';
}

export interface BrowseSnapshot {
  addons: CatalogAddon[];
  page: number;
  totalPages: number;
  /** The search text as typed. */
  search: string;
  /** The query the shown addons answer; a different query on return loads afresh. */
  queryKey: string;
  categories: string[];
  sort: BrowseSort;
  server: string;
  scrollTop: number;
  pagination: PaginationMode;
}

const snapshots = new Map<string, BrowseSnapshot>();

export function snapshotKey(expansion: string, serverId: string): string {
  return `${expansion}|${serverId}`;
}

export function saveSnapshot(key: string, snapshot: BrowseSnapshot): void {
  snapshots.set(key, snapshot);
}

/** The snapshot, when it was taken in the same paging mode. */
export function restoreSnapshot(key: string, pagination: PaginationMode): BrowseSnapshot | undefined {
  const found = snapshots.get(key);
  return found && found.pagination === pagination ? found : undefined;
}
