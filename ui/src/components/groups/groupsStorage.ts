// One groups file held in memory for a page: read once, changes saved after a short pause and
// on leaving. A file that cannot be read is never overwritten (the user is told instead), so a
// broken read does not wipe the folders they made.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { showToastMessage } from '@/components/toasts/toastStore';
import { t } from '@/i18n/i18n';
import { whenNativeReady } from '@/native/native';
import { EMPTY_GROUPS, parseGroupsFile, serializeGroups, type GroupsFile } from './groupsFile';

export const GROUPS_WRITE_MS = 300;

/** Where the file lives and how it is read and written; the app's user-data folder by default. */
export interface GroupsIo {
  path(fileName: string): Promise<string>;
  /** The text, or null when there is no file. */
  read(path: string): Promise<string | null>;
  write(path: string, text: string): Promise<void>;
}

export const nativeGroupsIo: GroupsIo = {
  async path(fileName) {
    const native = await whenNativeReady();
    return native.pathJoin(native.getUserDataPath(), fileName);
  },
  async read(path) {
    const native = await whenNativeReady();
    return (await native.fileExists(path)) ? await native.readFile(path) : null;
  },
  async write(path, text) {
    await (await whenNativeReady()).overwriteFile(path, text);
  },
};

export interface GroupsHolder {
  store: StoreApi<{ groups: GroupsFile }>;
  /** Settles once the file was read (or found unreadable). */
  loaded: Promise<void>;
  updateGroups(change: (file: GroupsFile) => GroupsFile): void;
  /** Writes a pending change now. */
  flush(): Promise<void>;
}

export function openGroupsFile(fileName: string, io: GroupsIo = nativeGroupsIo): GroupsHolder {
  const store = createStore<{ groups: GroupsFile }>(() => ({ groups: EMPTY_GROUPS }));
  let writable = true;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pending: string | null = null;
  let path: string | null = null;

  const loaded = (async () => {
    let text: string | null;
    try {
      path = await io.path(fileName);
      text = await io.read(path);
    } catch (error) {
      console.error('[Brimvale] Could not read the addon folders:', error);
      text = '\u0000';
    }
    const parsed = parseGroupsFile(text);
    if (parsed) {
      // Changes made while reading win over the file's older content.
      if (pending === null) store.setState({ groups: parsed });
    } else {
      writable = false;
      pending = null;
      showToastMessage(t('addonsPage.groups.unreadable'), 'warning');
    }
  })();

  async function flush(): Promise<void> {
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
    await loaded;
    const text = pending;
    pending = null;
    if (text === null || !path || !writable) return;
    try {
      await io.write(path, text);
    } catch (error) {
      console.error('[Brimvale] Could not save the addon folders:', error);
      showToastMessage(t('addonsPage.groups.saveFailed'), 'error');
    }
  }

  return {
    store,
    loaded,
    updateGroups(change) {
      const next = change(store.getState().groups);
      store.setState({ groups: next });
      if (!writable) {
        showToastMessage(t('addonsPage.groups.unreadable'), 'warning');
        return;
      }
      pending = serializeGroups(next);
      if (timer !== undefined) clearTimeout(timer);
      timer = setTimeout(() => void flush(), GROUPS_WRITE_MS);
    },
    flush,
  };
}
