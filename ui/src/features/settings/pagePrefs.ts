// The settings the page keeps in browser storage and writes on Save, and the ones it applies
// at once (pagination). Readers fall back to the defaults on anything unexpected.
import { STORAGE_KEYS } from '@/lib/config';
import { writePref, type PrefStorage } from './silent/prefs';

export type DefaultTab = 'myAddons' | 'browseAddons' | 'discover';
export const DEFAULT_TABS: readonly DefaultTab[] = ['myAddons', 'browseAddons', 'discover'];
export type AnimationSpeed = 'slow' | 'default' | 'none';
export type PaginationMode = 'infinite' | 'pages';

export const DEFAULT_TAB_KEY = 'defaultTab';
export const PAGINATION_KEY = 'brimvale_browse_pagination_mode';

export interface StartupPage {
  value: string;
  label: string;
}

export interface SidebarPrefs {
  compactMode: boolean;
  autoHide: boolean;
  animationSpeed: AnimationSpeed;
  showPinnedServers: boolean;
  showServerLogos: boolean;
}

export const DEFAULT_SIDEBAR: SidebarPrefs = {
  compactMode: true,
  autoHide: false,
  animationSpeed: 'default',
  showPinnedServers: true,
  showServerLogos: true,
};

export const SERVERS_STARTUP: StartupPage = { value: 'servers', label: 'Servers Page' };

function get(storage: PrefStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function json(text: string | null): Record<string, unknown> | null {
  if (!text) return null;
  try {
    const value: unknown = JSON.parse(text);
    return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
  } catch {
    return null;
  }
}

export function readDefaultTab(storage: PrefStorage | null): DefaultTab {
  const value = get(storage, DEFAULT_TAB_KEY);
  return DEFAULT_TABS.includes(value as DefaultTab) ? (value as DefaultTab) : 'myAddons';
}

export function readStartupPage(storage: PrefStorage | null): StartupPage {
  const record = json(get(storage, STORAGE_KEYS.defaultStartupPage));
  if (!record || typeof record.value !== 'string' || record.value === '') return SERVERS_STARTUP;
  return { value: record.value, label: typeof record.label === 'string' ? record.label : record.value };
}

export function readSidebar(storage: PrefStorage | null): SidebarPrefs {
  const record = json(get(storage, STORAGE_KEYS.sidebarSettings)) ?? {};
  const flag = (key: 'compactMode' | 'autoHide' | 'showPinnedServers' | 'showServerLogos') =>
    typeof record[key] === 'boolean' ? (record[key] as boolean) : DEFAULT_SIDEBAR[key];
  const speed = record.animationSpeed;
  return {
    compactMode: flag('compactMode'),
    autoHide: flag('autoHide'),
    animationSpeed: speed === 'slow' || speed === 'none' ? speed : 'default',
    showPinnedServers: flag('showPinnedServers'),
    showServerLogos: flag('showServerLogos'),
  };
}

export function readPagination(storage: PrefStorage | null): PaginationMode {
  return get(storage, PAGINATION_KEY) === 'pages' ? 'pages' : 'infinite';
}

export interface SavedSettings {
  sidebar: SidebarPrefs;
  defaultTab: DefaultTab;
  startupPage: StartupPage;
}

/** Stores what Save stores and announces it with the three window events. */
export function saveSettings(storage: PrefStorage | null, events: EventTarget, settings: SavedSettings): void {
  writePref(storage, STORAGE_KEYS.sidebarSettings, JSON.stringify(settings.sidebar));
  writePref(storage, DEFAULT_TAB_KEY, settings.defaultTab);
  writePref(storage, STORAGE_KEYS.defaultStartupPage, JSON.stringify(settings.startupPage));
  events.dispatchEvent(new CustomEvent('sidebarSettingsChanged', { detail: settings.sidebar }));
  events.dispatchEvent(new CustomEvent('defaultTabChanged', { detail: { defaultTab: settings.defaultTab } }));
  events.dispatchEvent(new CustomEvent('defaultStartupPageChanged', { detail: { defaultStartupPage: settings.startupPage } }));
}
