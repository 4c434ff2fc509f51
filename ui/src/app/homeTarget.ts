// Where "/" leads for a known user: the start page chosen in the settings
// ("defaultStartupPage"), else the servers page.
import { STORAGE_KEYS } from '@/lib/config';
import { serverRouteId, type ServerEntry } from '@/lib/session/userServers';

export const SERVERS_ROUTE = '/servers';
export const SERVERS_SETTING = { value: 'servers', label: 'Servers Page' } as const;

export interface HomeTargetDeps {
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  /** The user's servers (guests: from the guest session); throws without a token or on any failure. */
  fetchServers: () => Promise<ServerEntry[]>;
}

function storedServerId(storage: HomeTargetDeps['storage']): string | null {
  try {
    const setting = JSON.parse(storage.getItem(STORAGE_KEYS.defaultStartupPage) ?? 'null') as { value?: unknown } | null;
    const value = setting && typeof setting.value === 'string' ? setting.value : '';
    return value.startsWith('server-') ? value.slice('server-'.length) : null;
  } catch {
    return null;
  }
}

export async function resolveHomeTarget(deps: HomeTargetDeps): Promise<string> {
  const id = storedServerId(deps.storage);
  if (id === null) return SERVERS_ROUTE;
  let servers: ServerEntry[];
  try {
    servers = await deps.fetchServers();
  } catch {
    return SERVERS_ROUTE;
  }
  const found = servers.some((server, index) => serverRouteId(server, index) === id);
  if (found) return `/server/${encodeURIComponent(id)}`;
  console.warn(`[Brimvale] The start page names server ${id}, which no longer exists; using the servers page.`);
  try {
    deps.storage.setItem(STORAGE_KEYS.defaultStartupPage, JSON.stringify(SERVERS_SETTING));
  } catch {
    // the redirect still goes to the servers page
  }
  return SERVERS_ROUTE;
}
