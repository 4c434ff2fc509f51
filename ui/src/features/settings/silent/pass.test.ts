import { describe, expect, it, vi } from 'vitest';
import type { SilentServer } from '@/lib/silentUpdaters';
import { gameFolderOf, MANUAL_RETRY_MS, runSilentPass, type PassDeps } from './pass';

const control = { aborted: () => false, yieldToPage: () => Promise.resolve() };

function deps(overrides: Partial<PassDeps> & { servers?: object[] } = {}) {
  const seen: SilentServer[] = [];
  const updater = vi.fn(async (server: SilentServer) => {
    seen.push(server);
    if (server.name === 'Broken') throw new Error('scan failed');
    return { updated: [`${server.name} addon`], failed: server.name === 'Mixed' ? ['X'] : [] };
  });
  const all: PassDeps = {
    activeDownloadIds: () => [],
    loadServers: async () => (overrides.servers ?? []) as never,
    folderExists: async (path) => !path.includes('missing'),
    updaterFor: (kind) => (kind === 'default' ? updater : null),
    ...overrides,
  };
  return { all, updater, seen };
}

describe('silent pass', () => {
  it.each([
    [['addon-12-1'], true],
    [['silent-12-1', 'silent-repo-x-2'], false],
  ])('active downloads %j postpone the pass: %s', async (ids, postponed) => {
    const { all, updater } = deps({ activeDownloadIds: () => ids, servers: [{ s_name: 'A', s_path: '/g/Wow.exe', s_version: 'wotlk' }] });
    const result = await runSilentPass(all, control);
    expect(result.retryAfterMs).toBe(postponed ? MANUAL_RETRY_MS : undefined);
    expect(updater).toHaveBeenCalledTimes(postponed ? 0 : 1);
  });

  it('goes over every usable server; a failing one counts once and the pass goes on', async () => {
    const { all, seen } = deps({
      servers: [
        { s_name: 'Broken', s_dir: '/b', s_version: 'wotlk' },
        { s_name: 'No version', s_path: '/n/Wow.exe' },
        { s_name: 'No path', s_version: 'wotlk' },
        { s_name: 'Gone', s_path: '/missing/Wow.exe', s_version: 'wotlk' },
        { s_name: 'Classic', s_path: '/c/Wow.exe', s_version: 'wotlk-classic' },
        { s_name: 'Mixed', s_path: '/m/Wow.exe', s_dir: '', s_version: 'tbc', s_id: 7 },
      ],
    });
    const result = await runSilentPass(all, control);
    expect(seen.map((s) => s.name)).toEqual(['Broken', 'Mixed']);
    expect(seen[1]).toEqual({ name: 'Mixed', expansion: 'tbc', gamePath: '/m/Wow.exe', gameFolder: '/m', serverId: '7' });
    expect(result).toEqual({ updated: 1, failed: 2, names: ['Mixed addon'] });
  });

  it('stops between servers once aborted', async () => {
    let aborted = false;
    const { all, seen } = deps({
      servers: [
        { s_name: 'A', s_dir: '/a', s_version: 'wotlk' },
        { s_name: 'B', s_dir: '/b', s_version: 'wotlk' },
      ],
    });
    const updaterFor = all.updaterFor;
    all.updaterFor = (kind) => {
      const inner = updaterFor(kind);
      return inner && (async (server, c) => ((aborted = true), inner(server, c)));
    };
    await runSilentPass(all, { ...control, aborted: () => aborted });
    expect(seen.map((s) => s.name)).toEqual(['A']);
  });

  it.each([
    [{ s_dir: '/games/wow/' }, '/games/wow'],
    [{ s_path: '/games/wow/Wow.exe' }, '/games/wow'],
    [{ s_path: 'C:\\Games\\WoW\\Wow.EXE' }, 'C:\\Games\\WoW'],
    [{ s_path: 'Wow.exe' }, null],
    [{}, null],
  ])('game folder of %j is %s', (server, folder) => {
    expect(gameFolderOf(server)).toBe(folder);
  });
});
