import { describe, expect, it, vi } from 'vitest';
import { SILENT_JOB_PREFIX } from '@/lib/silentUpdaters';
import type { InstalledClassic } from './tracking';
import { createClassicSilentUpdater } from './silentUpdates';

const server = { name: 'Realm', expansion: 'wotlk-classic', gamePath: '/g/Wow.exe', gameFolder: '/g', serverId: 's1' };
const entry = (id: number, title: string, disableUpdates = false) => ({ id, title, disableUpdates }) as unknown as InstalledClassic;

describe('Classic silent updates', () => {
  it('updates what has a newer file, skips switched-off addons, counts failures and stops when aborted', async () => {
    const entries = [entry(1, 'Due'), entry(2, 'Off', true), entry(3, 'Current'), entry(4, 'Broken'), entry(5, 'Late')];
    let aborted = false;
    const engine = {
      installed: vi.fn(async () => entries),
      findUpdate: vi.fn(async (e: InstalledClassic) => (e.id === 3 ? null : ({ id: e.id * 10 }) as never)),
      update: vi.fn(async (e: InstalledClassic) => {
        if (e.id === 4) {
          aborted = true;
          throw new Error('download failed');
        }
        return true;
      }),
    };
    const outcome = await createClassicSilentUpdater(engine)(server, { aborted: () => aborted, yieldToPage: async () => undefined });
    expect(outcome).toEqual({ updated: ['Due'], failed: ['Broken'] });
    expect(engine.installed).toHaveBeenCalledWith({ gameDir: '/g', expansion: 'wotlk-classic', serverName: 'Realm', silent: true, jobIdPrefix: SILENT_JOB_PREFIX });
    expect(engine.findUpdate.mock.calls.map(([e]) => e.id)).toEqual([1, 3, 4]);
  });
});
