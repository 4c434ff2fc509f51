import { describe, expect, it } from 'vitest';
import { ADDONS, addon, createHarness, toc, quietLogs } from '../testing/harness';

quietLogs();

const bagger = addon({ id: 1, title: 'Bagger', folders: [['Bagger', '1'], ['Bagger_Options', '0']] });
const library = addon({ id: 2, title: 'LibShared', folders: [['LibShared', '1']] });
const parent = addon({ id: 3, title: 'Suite', folders: [['Suite', '1'], ['LibShared', '0']] });

function installed(h: ReturnType<typeof createHarness>) {
  h.fake.layout(ADDONS, {
    'Bagger/Bagger.toc': toc('Bagger'),
    'Bagger/Bagger.brimvale': 'ID: 1\nFolders: Bagger,Bagger_Options\nFilename: Bagger-1.0.0.zip',
    'Bagger_Options/Bagger_Options.toc': toc('Bagger Options'),
    'Suite/Suite.toc': toc('Suite'),
    'Suite/Suite.brimvale': 'ID: 3\nFolders: Suite,LibShared\nFilename: Suite-1.0.0.zip',
    'LibShared/LibShared.toc': toc('LibShared'),
    'LibShared/LibShared.brimvale': 'ID: 2\nFolders: LibShared\nFilename: LibShared-1.0.0.zip',
  });
}

/** Deletes Bagger as the page would: from its installed entry, through the 280 ms fade. */
async function deleted(h: ReturnType<typeof createHarness>) {
  const ctx = h.context();
  await ctx.refresh?.();
  const deleting = h.engine.deleteAddon(ctx.installed?.Bagger ?? bagger, ctx);
  await h.clock.advance(280);
  const offer = await deleting;
  return { ctx, offer, toast: h.toasts.at(-1) };
}

describe('removal with undo', () => {
  it('restores the folders when Undo is pressed within the 10 seconds', async () => {
    const h = createHarness([bagger, library, parent]);
    installed(h);
    const before = h.fake.snapshot(ADDONS);
    const { ctx, toast } = await deleted(h);
    expect(toast).toMatchObject({ message: '"Bagger" was deleted.', type: 'success', options: { duration: 10_000 } });
    expect(h.fake.node(`${ADDONS}/Bagger`)).toBeUndefined();
    expect(Object.keys(ctx.installed ?? {})).not.toContain('Bagger');
    await h.clock.advance(9_000);
    toast?.options?.onAction?.();
    await h.clock.advance(0);
    expect(h.fake.snapshot(ADDONS)).toEqual(before);
    expect(h.toasts.at(-1)?.message).toBe('"Bagger" was restored.');
    expect(Object.keys(ctx.installed ?? {})).toContain('Bagger');
    // The expiry afterwards neither purges nor counts an uninstall.
    toast?.options?.onExpire?.();
    await h.clock.advance(2_000);
    expect(h.reports).toEqual([]);
  });

  it('purges the batch when the offer expires and counts the uninstall once; a safety timer does it at 11 s otherwise', async () => {
    const h = createHarness([bagger]);
    installed(h);
    const { toast } = await deleted(h);
    expect(h.fake.undoBatches(ADDONS)).toHaveLength(1);
    toast?.options?.onExpire?.();
    await h.clock.advance(11_000);
    expect(h.fake.undoBatches(ADDONS)).toEqual([]);
    expect(h.reports).toEqual([{ action: 'increment_addon_uninstall', addonId: 1, postType: 'wotlk-addons' }]);

    const again = createHarness([bagger]);
    installed(again);
    await deleted(again);
    await again.clock.advance(10_999);
    expect(again.fake.undoBatches(ADDONS)).toHaveLength(1);
    await again.clock.advance(1);
    expect(again.fake.undoBatches(ADDONS)).toEqual([]);
  });

  it('keeps an offered batch through scans, and says so when Undo comes after the page was left', async () => {
    const h = createHarness([bagger]);
    installed(h);
    const { ctx, toast } = await deleted(h);
    await h.clock.advance(5_000);
    await ctx.refresh?.();
    expect(h.fake.undoBatches(ADDONS)).toHaveLength(1);
    await h.engine.leaveDirectory(ctx.gameDir);
    expect(h.fake.undoBatches(ADDONS)).toEqual([]);
    toast?.options?.onAction?.();
    await h.clock.advance(0);
    expect(h.toasts.at(-1)?.message).toBe('The deleted addon(s) can no longer be restored.');
    expect(h.fake.node(`${ADDONS}/Bagger`)).toBeUndefined();
  });

  it('spares the main folder of another installed addon and asks first when the addon bundles one', async () => {
    const h = createHarness([bagger, library, parent]);
    installed(h);
    const asked: unknown[] = [];
    const ctx = h.context({ onDeleteConfirmation: (request) => asked.push(request) });
    const entries = (await ctx.refresh?.()) ?? {};
    expect(await h.engine.deleteAddon(entries.Suite!, ctx)).toBeNull();
    expect(asked).toMatchObject([{ mode: 'deletion', addon: { id: 3 }, children: [{ id: 2 }] }]);

    const alone = h.engine.deleteAddon(entries.Suite!, ctx, { confirmedChildren: [] });
    await h.clock.advance(280);
    await alone;
    expect(h.fake.callsOf('stageAddonFoldersForUndo').at(-1)).toEqual([ADDONS, ['Suite']]);
    expect(h.fake.node(`${ADDONS}/LibShared`)).toBeDefined();
  });

  it('finds folders by id or listing first and never by an empty title', async () => {
    const h = createHarness([]);
    h.fake.layout(ADDONS, {
      'Renamed/Renamed.toc': toc('Something Else'),
      'Renamed/Renamed.brimvale': 'ID: 9\nFolders: Renamed',
      'Ace3/Ace3.toc': toc('Ace3'),
      'Stats/Stats.toc': toc('|cff00ff00Stats|r Classic'),
    });
    const byId = addon({ id: 9, title: 'Stats', folders: [['Gone', '1']] });
    expect(await h.engine.foldersOfAddon(byId, h.context())).toEqual(['Renamed']);
    const byTitle = addon({ id: 0, title: 'Stats 2.1', folders: [['Gone', '1']] });
    expect(await h.engine.foldersOfAddon(byTitle, h.context())).toEqual(['Stats']);
    const library = addon({ id: 0, title: 'Ace3', folders: [['Gone', '1']] });
    expect(await h.engine.foldersOfAddon(library, h.context())).toEqual([]);
  });

  it('reports a locked folder with the core’s message', async () => {
    const h = createHarness([bagger]);
    installed(h);
    h.fake.locked.add(`${ADDONS}/Bagger/Bagger.toc`);
    await deleted(h);
    expect(h.toasts.at(-1)).toMatchObject({ type: 'error', message: expect.stringMatching(/^Cannot delete .*Bagger: the file is open/) });
    expect(h.fake.node(`${ADDONS}/Bagger/Bagger.toc`)).toBeDefined();
  });
});

describe('addon settings', () => {
  it('switches updates off and on by id, keeping the rest of the file', async () => {
    const h = createHarness([bagger]);
    installed(h);
    const ctx = h.context();
    await ctx.refresh?.();
    const renamed = { ...bagger, title: 'Totally Different' };
    expect(await h.engine.toggleUpdates(renamed, ctx)).toBe(true);
    expect(h.fake.read(`${ADDONS}/Bagger/Bagger.brimvale`)).toBe(
      'ID: 1\nFolders: Bagger,Bagger_Options\nFilename: Bagger-1.0.0.zip\nDisableUpdates: true',
    );
    expect(h.toasts.at(-1)?.message).toBe('Updates disabled for "Totally Different".');
    expect(await h.engine.toggleUpdates(renamed, ctx)).toBe(false);
    expect(h.fake.read(`${ADDONS}/Bagger/Bagger.brimvale`)).toBe('ID: 1\nFolders: Bagger,Bagger_Options\nFilename: Bagger-1.0.0.zip');
    expect(await h.engine.toggleUpdates(addon({ id: 0, title: 'Ace3', folders: [] }), ctx)).toBeNull();
    expect(h.toasts.at(-1)?.message).toBe('Addon not found in installed addons.');
  });

  it('repairs permissions and retries a metadata write, and reports a write that still fails', async () => {
    const h = createHarness([bagger]);
    installed(h);
    const ctx = h.context();
    await ctx.refresh?.();
    const denied = () => Object.assign(new Error('Permission denied'), { code: 'PERMISSION_DENIED' });
    h.fake.failNext('overwriteFile', denied());
    expect(await h.engine.toggleUpdates(bagger, ctx)).toBe(true);
    expect(h.fake.callsOf('fixFilePermissions')).toEqual([[`${ADDONS}/Bagger/Bagger.brimvale`]]);

    for (let i = 0; i < 3; i += 1) h.fake.failNext('overwriteFile', denied());
    expect(await h.engine.toggleUpdates(bagger, ctx)).toBeNull();
    expect(h.fake.callsOf('forceFixPermissions')).toEqual([[`${ADDONS}/Bagger`]]);
    expect(h.toasts.at(-1)?.message).toBe('Failed to update addon settings.');
    expect(h.fake.read(`${ADDONS}/Bagger/Bagger.brimvale`)).toContain('DisableUpdates: true');
  });

  it('marks an ambiguous folder as the user’s own copy', async () => {
    const one = addon({ id: 5, title: 'Map', folders: [['Map', '1']] });
    const two = addon({ id: 6, title: 'Map Fork', folders: [['Map', '1']] });
    const h = createHarness([one, two]);
    h.fake.layout(ADDONS, { 'Map/Map.toc': toc('Map') });
    const ctx = h.context();
    expect(await h.engine.markAsCustom({ folder: 'Map', candidates: [one, two] }, ctx)).toBe(true);
    expect(h.toasts.at(-1)?.message).toBe('"Map" marked as custom addon. Updates disabled.');
    expect(ctx.installed?.Map).toMatchObject({ id: 5, title: 'Map (Custom)', customAddon: true, disableUpdates: true, localVersion: 'Custom' });
  });
});
