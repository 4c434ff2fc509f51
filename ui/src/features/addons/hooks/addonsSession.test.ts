// @vitest-environment jsdom
// The page session over a stand-in engine and core: what an opening scans and loads, and what
// the groups file does when it cannot be read.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AddonEngine } from '../addonEngine';
import type { InstalledMap } from '../model';

const core = vi.hoisted(() => ({
  files: new Map<string, string>(),
  writes: [] as [string, string][],
  unreadable: false,
}));
const toasts = vi.hoisted(() => [] as string[]);

vi.mock('@/components/toasts/toastStore', () => ({ showToastMessage: (message: string) => void toasts.push(message) }));
vi.mock('@/native/native', () => ({
  whenNativeReady: async () => ({
    pathJoin: (...parts: string[]) => parts.join('/'),
    getUserDataPath: () => '/data',
    fileExists: async (path: string) => core.files.has(path),
    readFile: async (path: string) => {
      if (core.unreadable) throw Object.assign(new Error('denied'), { code: 'PERMISSION_DENIED' });
      return core.files.get(path) ?? '';
    },
    overwriteFile: async (path: string, text: string) => {
      core.writes.push([path, text]);
      core.files.set(path, text);
    },
    checkAddonsFolderWritable: async () => ({ writable: true }),
  }),
}));
vi.mock('@/lib/webService', async (original) => ({
  ...(await original<typeof import('@/lib/webService')>()),
  addonCategories: async () => [],
  serverPosts: async () => ({ items: [], total: 0, totalPages: 0 }),
}));

const { acquireSession, releaseSession } = await import('./addonsSession');

function fakeEngine(result: () => InstalledMap = () => ({})) {
  return {
    scanInstalledAddons: vi.fn(async (gameDir: string) => {
      void gameDir;
      return result();
    }),
    fetchFullCatalog: vi.fn(async () => []),
    leaveDirectory: vi.fn(async () => undefined),
  };
}

const open = (engine: ReturnType<typeof fakeEngine>, serverId: string) =>
  acquireSession({ engine: engine as unknown as AddonEngine, gamePath: '/games/wow/Wow.exe', expansion: 'wotlk', serverId, serverName: serverId });

async function settle(ms = 0) {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  vi.useFakeTimers();
  core.files.clear();
  core.writes = [];
  core.unreadable = false;
  toasts.length = 0;
});

afterEach(() => {
  vi.useRealTimers();
});

describe('the addons page session', () => {
  it('another server on the same game is another opening with its own scan; leaving ends the first', async () => {
    const engine = fakeEngine(() => ({ Bags: {} as never }));
    const first = open(engine, 'srv-a');
    await settle();
    expect(engine.scanInstalledAddons).toHaveBeenCalledTimes(1);

    // The server page switches servers: the tab releases one session and takes the next.
    releaseSession(first);
    const second = open(engine, 'srv-b');
    await settle();
    expect(second).not.toBe(first);
    expect(second.key).not.toBe(first.key);
    expect(engine.scanInstalledAddons).toHaveBeenCalledTimes(2);
    expect(engine.leaveDirectory).toHaveBeenCalledWith('/games/wow');
    releaseSession(second);
    await settle();
  });

  it('a tab switch keeps the opening (no new scan)', async () => {
    const engine = fakeEngine(() => ({ Bags: {} as never }));
    const first = open(engine, 'srv-a');
    await settle();
    releaseSession(first);
    const again = open(engine, 'srv-a');
    await settle();
    expect(again).toBe(first);
    expect(engine.scanInstalledAddons).toHaveBeenCalledTimes(1);
    releaseSession(again);
    await settle();
    expect(engine.leaveDirectory).toHaveBeenCalledTimes(1);
  });

  it('an empty AddOns folder is looked at once more, once per opening', async () => {
    const engine = fakeEngine();
    const session = open(engine, 'srv-a');
    await settle(5_000);
    expect(engine.scanInstalledAddons).toHaveBeenCalledTimes(2);
    releaseSession(session);
    await settle();
  });

  it('a groups file that cannot be read is never overwritten; changes are kept for the page only', async () => {
    const path = '/data/addon-grouping-wotlk-srv-a.json';
    core.files.set(path, '{"folders":[{"id":"folder-1-abc","name":"Raid","color":"#4371e0","addonIds":[]}],"addons":{}}');
    core.unreadable = true;
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const session = open(fakeEngine(), 'srv-a');
    await settle();
    logged.mockRestore();
    expect(toasts).toEqual(['Your addon folders file could not be read. It is left as it is; changes made now are not saved.']);
    session.updateGroups((file) => ({ ...file, folders: [{ id: 'folder-2-xyz', name: 'PvP', color: '#28a745', addonIds: [] }] }));
    releaseSession(session);
    await settle(1_000);
    expect(core.writes).toEqual([]);
    expect(session.store.getState().groups.folders.map((g) => g.name)).toEqual(['PvP']);
  });

  it('a change is written 300 ms after the last one, and a pending write is flushed when the page is left', async () => {
    const path = '/data/addon-grouping-wotlk-srv-a.json';
    const session = open(fakeEngine(), 'srv-a');
    await settle();
    const group = (name: string) => ({ id: `folder-1-${name}`, name, color: '#4371e0', addonIds: [] });
    session.updateGroups((file) => ({ ...file, folders: [group('A')] }));
    await settle(200);
    session.updateGroups((file) => ({ ...file, folders: [...file.folders, group('B')] }));
    await settle(299);
    expect(core.writes).toEqual([]);
    await settle(1);
    expect(core.writes.map(([p, text]) => [p, JSON.parse(text).folders.length])).toEqual([[path, 2]]);

    session.updateGroups((file) => ({ ...file, folders: [group('C')] }));
    releaseSession(session);
    await settle();
    expect(core.writes).toHaveLength(2);
    expect(JSON.parse(core.writes[1]?.[1] ?? '{}').folders[0].name).toBe('C');
  });
});
