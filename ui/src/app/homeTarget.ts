// Where "/" leads for a known user: the start page chosen in the settings
// ("defaultStartupPage"), else the servers page.
import { STORAGE_KEYS } from '@/lib/config';

export const SERVERS_ROUTE = '/servers';
export const SERVERS_SETTING = { value: 'servers', label: 'Servers Page' } as const;

export interface ServerEntry {
  s_id?: string | number | null;
  [key: string]: unknown;
}

export interface HomeTargetDeps {
  storage: Pick<Storage, 'getItem' | 'setItem'>;
  /** The user's servers; throws without a token or on any failure. */
  fetchServers: () => Promise<ServerEntry[]>;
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
  const found = servers.some((server, index) =>
    server.s_id === undefined || server.s_id === null || server.s_id === '' ? String(index) === id : String(server.s_id) === id,
  );
  if (found) return `/server/${encodeURIComponent(id)}`;
  console.warn(`[Brimvale] The start page names server ${id}, which no longer exists; using the servers page.`);
  try {
    deps.storage.setItem(STORAGE_KEYS.defaultStartupPage, JSON.stringify(SERVERS_SETTING));
  } catch {
    // the redirect still goes to the servers page
  }
  return SERVERS_ROUTE;
}
