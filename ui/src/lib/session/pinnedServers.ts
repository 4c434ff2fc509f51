// Servers pinned to the side navigation: a stored list of { index, s_id, name, logo } per
// kind of user, reconciled with the user's current server list whenever it is shown.
import { STORAGE_KEYS } from '@/lib/config';
import { serverRouteId, type ServerEntry } from './userServers';

export const DEFAULT_LOGO = 'public/default-image.jpg';

export interface PinnedServer {
  index: number;
  s_id: string | number | null;
  name: string;
  logo: string;
}

export function pinnedStorageKey(guest: boolean): string {
  return guest ? STORAGE_KEYS.pinnedServersGuest : STORAGE_KEYS.pinnedServers;
}

function isPinned(value: unknown): value is PinnedServer {
  if (!value || typeof value !== 'object') return false;
  const entry = value as Partial<PinnedServer>;
  return typeof entry.index === 'number' || (entry.s_id !== undefined && entry.s_id !== null && entry.s_id !== '');
}

export function readPinned(storage: Pick<Storage, 'getItem'>, guest: boolean): PinnedServer[] {
  try {
    const raw = JSON.parse(storage.getItem(pinnedStorageKey(guest)) ?? '[]') as unknown;
    return Array.isArray(raw)
      ? raw.filter(isPinned).map((entry) => ({
          index: typeof entry.index === 'number' ? entry.index : -1,
          s_id: entry.s_id ?? null,
          name: typeof entry.name === 'string' ? entry.name : '',
          logo: typeof entry.logo === 'string' ? entry.logo : '',
        }))
      : [];
  } catch {
    return [];
  }
}

/** A logo worth keeping in browser storage: an address, never inline image data. */
export function storableLogo(logo: string): string {
  return /^data:/i.test(logo.trim()) ? '' : logo;
}

export function writePinned(storage: Pick<Storage, 'setItem'>, guest: boolean, list: readonly PinnedServer[]): void {
  const stored = list.map(({ index, s_id, name, logo }) => ({ index, s_id, name, logo: storableLogo(logo) }));
  try {
    storage.setItem(pinnedStorageKey(guest), JSON.stringify(stored));
  } catch (error) {
    console.error('[Sidebar] Could not store the pinned servers:', error);
  }
}

function hasId(id: unknown): id is string | number {
  return id !== undefined && id !== null && id !== '';
}

/**
 * Keeps, in stored order, the entries whose server still exists (by s_id; an entry without
 * one by its index), once each, with name and logo refreshed from the server and the index
 * it has now. An empty server list leaves the stored list as it is (it may just be unavailable).
 */
export function reconcilePinned(stored: readonly PinnedServer[], servers: readonly ServerEntry[]): PinnedServer[] {
  if (servers.length === 0) return [...stored];
  const seen = new Set<number>();
  const out: PinnedServer[] = [];
  for (const entry of stored) {
    const index = hasId(entry.s_id)
      ? servers.findIndex((server) => hasId(server.s_id) && String(server.s_id) === String(entry.s_id))
      : entry.index >= 0 && entry.index < servers.length && !hasId(servers[entry.index]?.s_id)
        ? entry.index
        : -1;
    if (index < 0 || seen.has(index)) continue;
    seen.add(index);
    const server = servers[index] as ServerEntry;
    out.push({
      index,
      s_id: hasId(server.s_id) ? server.s_id : null,
      name: typeof server.s_name === 'string' ? server.s_name : entry.name,
      logo: typeof server.s_image === 'string' && server.s_image.trim() ? server.s_image : DEFAULT_LOGO,
    });
  }
  return out;
}

/** The route id of a pinned entry: its s_id, else its list index. */
export function pinnedRouteId(entry: PinnedServer): string {
  return serverRouteId({ s_id: entry.s_id }, entry.index);
}
