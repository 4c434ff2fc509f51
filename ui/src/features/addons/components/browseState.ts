// Browse Addons' remembered choices (the view, hide-installed and the paging mode, shared with
// the Classic page), its timings, and the per-expansion-and-server snapshot kept for the
// page's lifetime.
import type { PaginationMode } from '@/components/browse/browsePrefs';
import type { CatalogAddon } from '../model';
import type { BrowseSort } from './browseListing';

// The stored choices are the same for the Classic page's Browse.
export {
  HIDE_INSTALLED_KEY,
  PAGINATION_EVENT,
  PAGINATION_KEY,
  storedHideInstalled,
  storedPagination,
  storedView,
  VIEW_KEY,
  writePref as write,
  type PaginationMode,
  type ViewMode,
} from '@/components/browse/browsePrefs';
export const SEARCH_DEBOUNCE_MS = 500;
export const SEARCH_SPINNER_MS = 300;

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
