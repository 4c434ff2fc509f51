import { describe, expect, it } from 'vitest';
import { createDefaultSilentUpdater } from './silentUpdates';
import { ADDONS, GAME, EXPANSION, addon, createHarness, folders, serve, toc, quietLogs } from './testing/harness';

quietLogs();

const bagger = addon({ id: 1, title: 'Bagger', folders: [['Bagger', '1']], version: '2.0.0' });
const meter = addon({ id: 2, title: 'Meter', folders: [['Meter', '1']], version: '1.1.0' });
const server = { name: 'Test Realm', expansion: EXPANSION, gamePath: `${GAME}/Wow.exe`, gameFolder: GAME };
const control = { aborted: () => false, yieldToPage: () => Promise.resolve() };

function outdated() {
  const h = createHarness([bagger, meter]);
  h.fake.layout(ADDONS, {
    'Bagger/Bagger.toc': toc('Bagger', '1.0.0'),
    'Bagger/Bagger.brimvale': 'ID: 1\nFolders: Bagger\nFilename: Bagger-1.0.0.zip\nWordPressVersion: 1.0.0',
    'Meter/Meter.toc': toc('Meter', '1.0.0'),
    'Meter/Meter.brimvale': 'ID: 2\nFolders: Meter\nFilename: Meter-1.0.0.zip\nWordPressVersion: 1.0.0',
  });
  serve(h.fake, bagger, folders({ Bagger: { 'Bagger.toc': toc('Bagger', '2.0.0'), 'core.lua': '-- new' } }));
  serve(h.fake, meter, 'html');
  return h;
}

describe('silent updates of a Default server', () => {
  it('updates what is due as silent jobs and names what failed, without toasts', async () => {
    const h = outdated();
    const outcome = await createDefaultSilentUpdater(async () => h.engine)(server, control);
    expect(outcome).toEqual({ updated: ['Bagger'], failed: ['Meter'] });
    expect(h.fake.read(`${ADDONS}/Bagger/core.lua`)).toBe('-- new');
    const ids = h.fake.callsOf('downloadZipFromUrl').map((call) => String(call[2]));
    expect(ids.length).toBe(2);
    expect(ids.every((id) => /^silent-\d+-\d+$/.test(id))).toBe(true);
    expect(h.toasts).toEqual([]);
  });

  it('leaves an addon that a manual job is installing in the same game folder to that job', async () => {
    const h = outdated();
    // The addons page installs Bagger, naming the game folder instead of the executable.
    const manual = h.engine.registry.register({ id: '1', addonKey: 'id:1', addonId: 1, gameDir: `${GAME}/`, folderNames: ['Bagger'] });
    expect(manual.ok).toBe(true);
    const outcome = await createDefaultSilentUpdater(async () => h.engine)(server, control);
    expect(outcome).toEqual({ updated: [], failed: ['Meter'] });
    expect(h.fake.read(`${ADDONS}/Bagger/core.lua`)).toBeUndefined();
  });

  it('stops before the next addon once aborted', async () => {
    const h = outdated();
    let calls = 0;
    const outcome = await createDefaultSilentUpdater(async () => h.engine)(server, { ...control, aborted: () => calls++ > 0 });
    expect(outcome.updated.length + outcome.failed.length).toBe(1);
  });
});
