// Reading and changing the user's server list: guests through the guest session in the core,
// registered users through the web service. Also the pinned list as the servers area changes it.
import type { StoredUser } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { readPinned, writePinned, type PinnedServer } from '@/lib/session/pinnedServers';
import { isGuestUser, serverList, serverRouteId, sortByOrder, type ServerEntry } from '@/lib/session/userServers';
import { deleteServer, fetchUser, requireToken, updateUserMeta, uploadServerLogo, validateServerId } from '@/lib/webService';

export const DEFAULT_IMAGE = 'public/default-image.jpg';
export const PIN_LIMIT = 5;
export const PINNED_EVENT = 'pinnedServersUpdated';
export const ID_CHECK_TRIES = 5;

/** A full server record as this area writes it. */
export interface ServerRecord extends ServerEntry {
  s_id: string;
  s_name: string;
  s_version: string;
  s_path: string;
  s_dir: string;
  s_realmlist: string;
  s_image: string;
}

const NO_GUEST_SESSION = 'No guest session found';

/** The guest data in the core; {} when there is none. Throws when it cannot be read, so a failed read never stores over the list. */
async function readGuestData(): Promise<Record<string, unknown>> {
  const native = await whenNativeReady();
  const answer = await native.retrieveGuestSession();
  if (answer.success) return answer.guestData && typeof answer.guestData === 'object' ? (answer.guestData as Record<string, unknown>) : {};
  if (answer.error === NO_GUEST_SESSION) return {};
  throw new Error(answer.error || 'Could not read the guest session.');
}

async function storeGuestServers(servers: ServerEntry[]): Promise<void> {
  const data = await readGuestData();
  const native = await whenNativeReady();
  const answer = await native.storeGuestSession({ ...data, servers });
  if (!answer.success) throw new Error(answer.error || 'Could not store the guest session.');
}

/** The user's servers sorted by s_order; throws when they cannot be read. */
export async function loadServers(user: StoredUser): Promise<ServerEntry[]> {
  if (isGuestUser(user)) return sortByOrder(serverList((await readGuestData()).servers));
  const record = await fetchUser(user.id);
  return sortByOrder(serverList(record?.meta?.user_servers));
}

/** The whole list in its new order, each with s_order = its position. */
export function withOrder(servers: readonly ServerEntry[]): ServerEntry[] {
  return servers.map((server, index) => ({ ...server, s_order: index }));
}

export async function saveOrder(user: StoredUser, servers: readonly ServerEntry[]): Promise<void> {
  const ordered = withOrder(servers);
  if (isGuestUser(user)) await storeGuestServers(ordered);
  else await updateUserMeta({ user_servers: ordered });
}

/** A fresh version-4 UUID; registered users' ids are checked with the web service, at most ID_CHECK_TRIES draws. */
export async function uniqueServerId(check: (id: string) => Promise<boolean>, draw: () => string = () => crypto.randomUUID()): Promise<string> {
  for (let i = 0; i < ID_CHECK_TRIES; i += 1) {
    const id = draw();
    if (await check(id)) return id;
  }
  throw new Error('Could not find a unique server id.');
}

export interface NewServer {
  record: Pick<ServerRecord, 's_name' | 's_version' | 's_path' | 's_dir' | 's_realmlist'>;
  logo: File | null;
}

function dataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error ?? new Error('Could not read the logo.'));
    reader.readAsDataURL(file);
  });
}

/** Adds the server; answers the stored record and the whole list after it. */
export async function addServer(user: StoredUser, { record, logo }: NewServer): Promise<{ record: ServerRecord; list: ServerEntry[] }> {
  if (isGuestUser(user)) {
    const servers = serverList((await readGuestData()).servers);
    const full: ServerRecord = { ...record, s_id: crypto.randomUUID(), s_image: logo ? await dataUrl(logo) : DEFAULT_IMAGE };
    const list = [...servers, full];
    await storeGuestServers(list);
    return { record: full, list };
  }
  const token = await requireToken();
  const image = logo ? (await uploadServerLogo(logo, { token })).attachment_url : undefined;
  const id = await uniqueServerId((candidate) => validateServerId(candidate, { token }));
  const full: ServerRecord = { ...record, s_id: id, s_image: image || DEFAULT_IMAGE };
  const current = serverList((await fetchUser(user.id, { token }))?.meta?.user_servers);
  const list = [...current, full];
  await updateUserMeta({ user_servers: list }, { token });
  return { record: full, list };
}

export interface ServerEdit {
  record: ServerEntry;
  logo: File | null;
  removeLogo: boolean;
  previousImage: string;
}

export async function editServer(user: StoredUser, { record, logo, removeLogo, previousImage }: ServerEdit): Promise<void> {
  if (isGuestUser(user)) {
    const image = logo ? await dataUrl(logo) : removeLogo ? '' : record.s_image;
    const next = { ...record, s_image: image };
    const servers = serverList((await readGuestData()).servers);
    await storeGuestServers(servers.map((s) => (String(s.s_id) === String(record.s_id) ? next : s)));
    return;
  }
  const token = await requireToken();
  const uploaded = logo ? (await uploadServerLogo(logo, { token })).attachment_url : undefined;
  const image = uploaded || (removeLogo ? '' : record.s_image);
  await updateUserMeta({ user_servers: [{ ...record, s_image: image }], old_logo_url: previousImage, remove_logo: removeLogo && !uploaded }, { token });
}

export type DeleteOutcome = 'deleted' | 'noId' | 'refused' | 'noToken' | 'failed';

export async function removeServer(user: StoredUser, server: ServerEntry): Promise<DeleteOutcome> {
  const id = server.s_id;
  if (id === undefined || id === null || id === '') return 'noId';
  try {
    if (isGuestUser(user)) {
      const servers = serverList((await readGuestData()).servers);
      await storeGuestServers(servers.filter((s) => String(s.s_id) !== String(id)));
    } else {
      let token: string;
      try {
        token = await requireToken();
      } catch {
        return 'noToken';
      }
      const answer = await deleteServer(String(id), { token });
      if (answer.message !== 'Server deleted successfully') return 'refused';
    }
  } catch (error) {
    console.error('[Servers] Could not delete the server:', error);
    return 'failed';
  }
  const guest = isGuestUser(user);
  writePinned(localStorage, guest, readPinned(localStorage, guest).filter((p) => String(p.s_id) !== String(id)));
  window.dispatchEvent(new CustomEvent(PINNED_EVENT));
  return 'deleted';
}

// ---- pinned servers ----------------------------------------------------------------------

export function isPinned(pinned: readonly PinnedServer[], server: ServerEntry, index: number): boolean {
  const id = serverRouteId(server, index);
  return pinned.some((p) => serverRouteId({ s_id: p.s_id }, p.index) === id);
}

export function pinEntry(server: ServerEntry, index: number): PinnedServer {
  const hasId = server.s_id !== undefined && server.s_id !== null && server.s_id !== '';
  return {
    index,
    s_id: hasId ? (server.s_id as string | number) : null,
    name: typeof server.s_name === 'string' ? server.s_name : '',
    logo: typeof server.s_image === 'string' && server.s_image.trim() ? server.s_image : DEFAULT_IMAGE,
  };
}

export type PinOutcome = 'pinned' | 'unpinned' | 'limit';

/** Pins or unpins; a sixth pin is refused. Stores and announces a change. */
export function togglePin(guest: boolean, server: ServerEntry, index: number): PinOutcome {
  const pinned = readPinned(localStorage, guest);
  let next: PinnedServer[];
  let outcome: PinOutcome;
  if (isPinned(pinned, server, index)) {
    const id = serverRouteId(server, index);
    next = pinned.filter((p) => serverRouteId({ s_id: p.s_id }, p.index) !== id);
    outcome = 'unpinned';
  } else {
    if (pinned.length >= PIN_LIMIT) return 'limit';
    next = [...pinned, pinEntry(server, index)];
    outcome = 'pinned';
  }
  writePinned(localStorage, guest, next);
  window.dispatchEvent(new CustomEvent(PINNED_EVENT));
  return outcome;
}

/**
 * The pinned list after a reorder, where `order[newIndex]` is the old index: entries with an
 * s_id follow it, the others follow their old position.
 */
export function remapPinned(pinned: readonly PinnedServer[], order: readonly number[], servers: readonly ServerEntry[]): PinnedServer[] {
  return pinned.flatMap((entry) => {
    const hasId = entry.s_id !== null && entry.s_id !== '';
    const index = hasId ? servers.findIndex((s) => String(s.s_id) === String(entry.s_id)) : order.indexOf(entry.index);
    return index < 0 ? [] : [{ ...entry, index }];
  });
}
