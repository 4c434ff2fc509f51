// Browse choices both addon pages share, remembered in browser storage: the view, hide-installed
// and the paging mode (which the settings page sets and announces with an event).
export const VIEW_KEY = 'brimvale_browse_view_mode';
export const HIDE_INSTALLED_KEY = 'brimvale_browse_hide_installed';
export const PAGINATION_KEY = 'brimvale_browse_pagination_mode';
export const PAGINATION_EVENT = 'browsePaginationModeChanged';

export type ViewMode = 'default' | 'simple' | 'grid';
export type PaginationMode = 'infinite' | 'pages';
export const VIEW_MODES: readonly ViewMode[] = ['default', 'simple', 'grid'];

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writePref(key: string, value: string): void {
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
