// Pure rules of the server page: which entry a route id names, the initial tab and how a
// failed launch reads.
import { serverRouteId, type ServerEntry } from '@/lib/session/userServers';
import type { ServerTabId } from '@/lib/serverTabs';

/** By s_id (or, without one, the list index as text); failing that a numeric id below the length selects by index. */
export function resolveServer(servers: readonly ServerEntry[], routeId: string): ServerEntry | null {
  const found = servers.find((server, index) => serverRouteId(server, index) === routeId);
  if (found) return found;
  if (/^\d+$/.test(routeId)) {
    const index = Number.parseInt(routeId, 10);
    if (index < servers.length) return servers[index] ?? null;
  }
  return null;
}

export const TAB_IDS: readonly ServerTabId[] = ['myAddons', 'discover', 'browseAddons'];

/** The tab to show: the stored choice when known and shown for this client, else My Addons. */
export function initialTab(stored: unknown, classic: boolean): ServerTabId {
  const tab = typeof stored === 'string' && (TAB_IDS as readonly string[]).includes(stored) ? (stored as ServerTabId) : 'myAddons';
  return classic && tab === 'discover' ? 'myAddons' : tab;
}

/** A launch that failed for want of Wine: its code, or a message that names it. */
export function isWineMissing(error: unknown): boolean {
  const code = (error as { code?: unknown } | null)?.code;
  const message = errorMessage(error);
  return code === 'WINE_MISSING' || message.includes('WINE_MISSING') || /Wine is required/i.test(message);
}

export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === 'string' ? error : '';
}
