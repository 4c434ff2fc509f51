// What the side navigation shows of the user: the servers (for the pinned list) and the avatar.
import type { StoredUser } from '@/native/commands';
import { guestServers, isGuestUser, serverList, sortByOrder, type ServerEntry } from '@/lib/session/userServers';
import { fetchUser } from '@/lib/webService';

export interface SidebarUserData {
  /** Sorted by s_order; null when the list could not be read. */
  servers: ServerEntry[] | null;
  avatar: string | null;
}

/** The avatar address of a user record: meta.avatar, or its first element when it is a list. */
export function avatarOf(user: Pick<StoredUser, 'meta'> | null | undefined): string | null {
  const raw = user?.meta?.avatar;
  const value = Array.isArray(raw) ? raw[0] : raw;
  return typeof value === 'string' && value.trim() !== '' ? value : null;
}

export async function loadSidebarData(user: StoredUser): Promise<SidebarUserData> {
  if (isGuestUser(user)) {
    const servers = await guestServers().catch(() => null);
    return { servers: servers && sortByOrder(servers), avatar: null };
  }
  try {
    const record = await fetchUser(user.id);
    return { servers: sortByOrder(serverList(record?.meta?.user_servers)), avatar: avatarOf(record) };
  } catch (error) {
    console.warn('[Sidebar] Could not read the user record:', error);
    return { servers: null, avatar: null };
  }
}
