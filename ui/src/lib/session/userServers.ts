// The user's own server entries: guests keep them in the guest session (in the core),
// registered users in their web-service user record (meta.user_servers).
import type { StoredUser } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { fetchUser } from '@/lib/webService';

export interface ServerEntry {
  s_id?: string | number | null;
  s_name?: string;
  s_image?: string;
  s_order?: number | string | null;
  [key: string]: unknown;
}

/** The server list as the web service may hold it: a list, a JSON text, or a record of records. */
export function serverList(raw: unknown): ServerEntry[] {
  let value = raw;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      return [];
    }
  }
  if (Array.isArray(value)) return value.filter((s): s is ServerEntry => !!s && typeof s === 'object');
  if (value && typeof value === 'object') return Object.values(value).filter((s): s is ServerEntry => !!s && typeof s === 'object');
  return [];
}

function orderOf(server: ServerEntry): number {
  const value = typeof server.s_order === 'string' ? Number.parseFloat(server.s_order) : server.s_order;
  return typeof value === 'number' && Number.isFinite(value) ? value : Number.POSITIVE_INFINITY;
}

/** Sorted by s_order; entries without one keep their order after the others. */
export function sortByOrder(servers: readonly ServerEntry[]): ServerEntry[] {
  return servers
    .map((server, index) => ({ server, index }))
    .sort((a, b) => orderOf(a.server) - orderOf(b.server) || a.index - b.index)
    .map(({ server }) => server);
}

/** The id a server is addressed by: its s_id, else its position in the list. */
export function serverRouteId(server: ServerEntry, index: number): string {
  return server.s_id === undefined || server.s_id === null || server.s_id === '' ? String(index) : String(server.s_id);
}

export function isGuestUser(user: StoredUser | null | undefined): boolean {
  return !!user && (user.isGuest === true || user.id === 'guest');
}

/** The guest session's servers; an empty list without a session. */
export async function guestServers(): Promise<ServerEntry[]> {
  const native = await whenNativeReady();
  const answer = await native.retrieveGuestSession();
  if (!answer.success || !answer.guestData || typeof answer.guestData !== 'object') return [];
  return serverList((answer.guestData as { servers?: unknown }).servers);
}

/** The user's servers in their stored order (unsorted); throws when they cannot be read (no token, request failed). */
export async function loadUserServers(user: StoredUser): Promise<ServerEntry[]> {
  if (isGuestUser(user)) return guestServers();
  const record = await fetchUser(user.id);
  return serverList(record?.meta?.user_servers);
}
