import { describe, expect, it } from 'vitest';
import { parseMetadata } from '../detection/metadata';
import type { ZipEntry } from '../testing/fakeBridge';
import { settle } from '../testing/fakeBridge';
import { ADDONS, GAME, addon, createHarness, folders, serve, toc, quietLogs } from '../testing/harness';

quietLogs();

const bagger = addon({ id: 1, title: 'Bagger', folders: [['Bagger', '1'], ['Bagger_Options', '0']], version: '2.0.0' });

/** Bagger 1.0.0 installed as an earlier install left it. */
function withOldBagger(h: ReturnType<typeof createHarness>) {
  h.fake.layout(ADDONS, {
    'Bagger/Bagger.toc': toc('Bagger', '1.0.0'),
    'Bagger/core.lua': '-- old core',
    'Bagger/Bagger.brimvale': 'ID: 1\nFolders: Bagger,Bagger_Options\nFilename: Bagger-1.0.0.zip\nWordPressVersion: 1.0.0',
    'Bagger_Options/Bagger_Options.toc': toc('Bagger Options', '1.0.0'),
  });
}

const newBagger = (): ZipEntry[] =>
  folders({
    Bagger: { 'Bagger.toc': toc('Bagger', '1.9.0'), 'core.lua': '-- new core' },
    Bagger_Options: { 'Bagger_Options.toc': toc('Bagger Options') },
  });

describe('archive layouts', () => {
  it.each<[string, ZipEntry[], Record<string, string>]>([
    [
      'one folder per addon folder, README at the top dropped',
      [...newBagger(), { name: 'README.md', data: 'x' }, { name: 'LICENSE', data: 'x' }],
      { 'Bagger/core.lua': '-- new core', 'Bagger_Options/Bagger_Options.toc': '*' },
    ],
    [
      'a wrapper folder around the addon folders',
      [{ name: 'Bagger-v2/' }, ...newBagger().map((e) => ({ ...e, name: `Bagger-v2/${e.name}` })), { name: 'Bagger-v2/README.md', data: 'x' }],
      { 'Bagger/core.lua': '-- new core', 'Bagger_Options/Bagger_Options.toc': '*' },
    ],
    [
      'a versioned folder name',
      folders({ 'Bagger-2.0.0': { 'Bagger.toc': toc('Bagger'), 'core.lua': '-- new core' } }),
      { 'Bagger/core.lua': '-- new core', 'Bagger/Bagger.toc': '*' },
    ],
    [
      'a nested Name/Name folder',
      folders({ 'Bagger/Bagger': { 'Bagger.toc': toc('Bagger'), 'core.lua': '-- new core' } }),
      { 'Bagger/core.lua': '-- new core', 'Bagger/Bagger.toc': '*' },
    ],
    [
      'the main folder’s files with the other folder inside',
      [{ name: 'bv-Bagger-1a2b3c4/' }, ...[
        { name: 'Bagger.toc', data: toc('Bagger') },
        { name: 'core.lua', data: '-- new core' },
        ...folders({ Bagger_Options: { 'Bagger_Options.toc': toc('Bagger Options') } }),
      ].map((e) => ({ ...e, name: `bv-Bagger-1a2b3c4/${e.name}` }))],
      { 'Bagger/core.lua': '-- new core', 'Bagger_Options/Bagger_Options.toc': '*' },
    ],
    [
      'the files of the addon at the top',
      [
        { name: 'Bagger.toc', data: toc('Bagger') },
        { name: 'core.lua', data: '-- new core' },
        { name: 'libs/' },
        { name: 'libs/lib.lua', data: 'lib' },
        { name: 'README.md', data: 'x' },
      ],
      { 'Bagger/core.lua': '-- new core', 'Bagger/libs/lib.lua': 'lib', 'Bagger/Bagger.toc': '*' },
    ],
  ])('%s', async (_name, archive, expected) => {
    const h = createHarness([bagger]);
    h.fake.layout(ADDONS, { 'Bagger-1.0.0/Bagger.toc': toc('Bagger', '1.0.0'), 'Other/Other.toc': toc('Other') });
    serve(h.fake, bagger, archive);
    const ctx = h.context();
    expect(await h.engine.installAddon(bagger, {}, ctx)).toBe(true);

    const files = h.fake.snapshot(ADDONS);
    for (const [path, content] of Object.entries(expected)) {
      expect(files[path], path).toBeDefined();
      if (content !== '*') expect(files[path]).toBe(content);
    }
    const top = h.fake.children(ADDONS).filter((name) => !name.startsWith('.'));
    expect(top).toEqual(['Bagger', ...(expected['Bagger_Options/Bagger_Options.toc'] ? ['Bagger_Options'] : []), 'Other']);
    expect(Object.keys(files).some((path) => /readme|license/i.test(path))).toBe(false);
    expect(parseMetadata(files['Bagger/Bagger.brimvale'] ?? '')).toMatchObject({
      id: 1,
      folders: ['Bagger', 'Bagger_Options'],
      filename: 'Bagger-2.0.0.zip',
      wordPressVersion: '2.0.0',
      backendVersion: '2.0.0',
    });
    // The catalogue version is stamped when the TOC is older or has none.
    expect(files['Bagger/Bagger.toc']).toContain('## Version: 2.0.0');
    expect(h.toasts.map((t) => t.message)).toContain('Your addon was installed!');
    expect(h.fake.children(`${h.fake.userData}/addon-jobs`)).toEqual([]);
    expect(h.reports).toEqual([{ action: 'increment_addon_download', addonId: 1, postType: 'wotlk-addons' }]);
    await h.clock.advance(600);
    expect(h.finished).toHaveLength(1);
    expect(h.settled).toEqual([{ gameDir: GAME, addonId: 1 }]);
  });
});

describe('left-overs', () => {
  it('removes archives and scratch folders 15 minutes old or more when an install starts alone', async () => {
    const h = createHarness([bagger]);
    const data = h.fake.userData;
    h.fake.writeText(`${data}/addon-1-1-old.zip`, 'old');
    h.fake.writeText(`${data}/Brimvale-Setup-2.0.4.zip`, 'installer');
    h.fake.mkdirs(`${data}/addon-jobs/addon-7-1/extract`);
    await h.clock.advance(900_000);
    h.fake.writeText(`${data}/addon-2-2-recent.zip`, 'recent');
    serve(h.fake, bagger, newBagger());
    expect(await h.engine.installAddon(bagger, {}, h.context())).toBe(true);
    expect(h.fake.children(data)).toEqual(['Brimvale-Setup-2.0.4.zip', 'addon-2-2-recent.zip', 'addon-jobs']);
    expect(h.fake.children(`${data}/addon-jobs`)).toEqual([]);
  });
});

describe('a failed update leaves the installed version exactly as it was', () => {
  it.each<[string, (h: ReturnType<typeof createHarness>) => void, RegExp]>([
    ['an HTML page instead of the archive', (h) => serve(h.fake, bagger, 'html'), /did not return a ZIP archive/],
    ['a truncated archive', (h) => serve(h.fake, bagger, 'truncated'), /Not a zip archive/],
    [
      'an archive with ../ entries',
      (h) => serve(h.fake, bagger, [...newBagger(), { name: '../../WTF/Config.wtf', data: 'evil' }]),
      /path traversal/,
    ],
    [
      'an archive without the main folder',
      (h) => serve(h.fake, bagger, folders({ Bagger_Options: { 'Bagger_Options.toc': toc('x') } })),
      /has no Bagger folder/,
    ],
    [
      'a main folder without its TOC',
      (h) => serve(h.fake, bagger, folders({ Bagger: { 'core.lua': 'x' }, Bagger_Options: { 'Bagger_Options.toc': 'x' } })),
      /has no Bagger folder/,
    ],
    [
      'a file held open by the game',
      (h) => {
        serve(h.fake, bagger, newBagger());
        h.fake.locked.add(`${ADDONS}/Bagger/core.lua`);
      },
      /Cannot update Bagger because 1 file\(s\) are in use/,
    ],
    [
      'a copy that fails half-way',
      (h) => {
        serve(h.fake, bagger, newBagger());
        h.fake.failNext('copyFolder', new Error('disk full'), (args) => String(args[1]).endsWith('Bagger_Options'));
      },
      /disk full/,
    ],
    [
      'a TOC version that cannot be stamped',
      (h) => {
        serve(h.fake, bagger, newBagger());
        h.fake.failNext('updateTocVersion', new Error('write failed'));
      },
      /write failed/,
    ],
  ])('%s', async (_name, arrange, message) => {
    const h = createHarness([bagger]);
    withOldBagger(h);
    const before = h.fake.snapshot(ADDONS);
    arrange(h);
    const ctx = h.context();
    await ctx.refresh?.();
    expect(await h.engine.installAddon(bagger, { isReinstall: true }, ctx)).toBe(false);

    expect(h.fake.snapshot(ADDONS)).toEqual(before);
    expect(h.fake.undoBatches(ADDONS)).toEqual([]);
    expect(h.fake.children(`${h.fake.userData}/addon-jobs`)).toEqual([]);
    expect(h.fake.children(h.fake.userData).filter((name) => name.endsWith('.zip'))).toEqual([]);
    const toast = h.toasts.find((t) => t.type === 'error');
    expect(toast?.message).toMatch(/^The addon couldn't be installed: /);
    expect(toast?.message).toMatch(message);
    expect([...h.downloads.values()][0]).toMatchObject({ status: 'error' });
    await h.clock.advance(5000);
    expect(h.downloads.size).toBe(0);
    expect(h.engine.registry.size).toBe(0);
  });

  it('a permission failure opens the permission dialog and marks the download as failed', async () => {
    const h = createHarness([bagger]);
    withOldBagger(h);
    serve(h.fake, bagger, newBagger());
    h.fake.failNext('stageAddonFoldersForUndo', Object.assign(new Error('Failed to delete: permission denied or protected.'), { code: 'EPERM' }));
    const permission: unknown[] = [];
    const ctx = h.context({ onPermissionError: (e) => permission.push(e) });
    await ctx.refresh?.();
    expect(await h.engine.installAddon(bagger, {}, ctx)).toBe(false);
    expect(permission).toHaveLength(1);
    expect([...h.downloads.values()][0]).toMatchObject({ status: 'error' });
    expect(h.toasts.filter((t) => t.type === 'error')).toEqual([]);
  });
});

describe('updates', () => {
  it('keeps the user’s update switch and stamps the catalogue version only after the update', async () => {
    const h = createHarness([bagger]);
    withOldBagger(h);
    h.fake.writeText(`${ADDONS}/Bagger/Bagger.brimvale`, 'ID: 1\nFolders: Bagger\nFilename: Bagger-1.0.0.zip\nDisableUpdates: true');
    serve(h.fake, bagger, newBagger());
    const ctx = h.context();
    await ctx.refresh?.();
    expect(await h.engine.updateCatalogAddon(bagger, ctx)).toBe(true);
    expect(parseMetadata(h.fake.read(`${ADDONS}/Bagger/Bagger.brimvale`) ?? '')).toMatchObject({ disableUpdates: true, wordPressVersion: '2.0.0' });
    const stamps = h.fake.calls.filter((c) => c.name === 'updateTocVersion' || c.name === 'copyFolder').map((c) => c.name);
    expect(stamps.indexOf('updateTocVersion')).toBeGreaterThan(stamps.lastIndexOf('copyFolder'));
  });

  it('says an addon is up to date without downloading it', async () => {
    const h = createHarness([bagger]);
    withOldBagger(h);
    h.fake.writeText(`${ADDONS}/Bagger/Bagger.brimvale`, 'ID: 1\nFolders: Bagger\nFilename: Bagger-2.0.0.zip\nWordPressVersion: 2.0.0');
    h.fake.writeText(`${ADDONS}/Bagger/Bagger.toc`, toc('Bagger', '2.0.1'));
    expect(await h.engine.updateCatalogAddon(bagger, h.context())).toBe(true);
    expect(h.toasts.map((t) => t.message)).toEqual(['The addon is already up-to-date: v2.0.1']);
    expect(h.fake.callsOf('downloadZipFromUrl')).toEqual([]);
  });

  it('Update All updates what is due and names the ones that failed', async () => {
    const meter = addon({ id: 2, title: 'Meter', folders: [['Meter', '1']], version: '1.1.0' });
    const h = createHarness([bagger, meter]);
    withOldBagger(h);
    h.fake.layout(ADDONS, { 'Meter/Meter.toc': toc('Meter', '1.0.0'), 'Meter/Meter.brimvale': 'ID: 2\nFolders: Meter\nFilename: Meter-1.0.0.zip' });
    serve(h.fake, bagger, newBagger());
    serve(h.fake, meter, 'html');
    const ctx = h.context();
    const installed = (await ctx.refresh?.()) ?? {};
    const result = await h.engine.updateAll(installed, ctx);
    expect(result).toEqual({ due: 2, updated: ['Bagger'], failed: ['Meter'] });
    expect(h.toasts.at(-1)?.message).toBe("1 of 2 addons couldn't be updated: Meter");
    expect(h.fake.read(`${ADDONS}/Bagger/core.lua`)).toBe('-- new core');
  });
});

describe('concurrency', () => {
  it('runs one job per addon and game directory: a silent update and a manual install never overlap', async () => {
    const h = createHarness([bagger]);
    serve(h.fake, bagger, newBagger());
    const download = h.fake.hold('downloadZipFromUrl');
    const silent = h.engine.installAddon(bagger, { isReinstall: true }, h.context({ silent: true, skipRefresh: true }));
    await download.reached;
    // The same game directory, written another way.
    const manual = await h.engine.installAddon(bagger, {}, h.context({ gameDir: `${GAME}/` }));
    expect(manual).toBe(false);
    download.release();
    expect(await silent).toBe(true);
    expect(h.fake.callsOf('downloadZipFromUrl')).toHaveLength(1);
  });

  it('serialises AddOns work of parallel installs and a repository import, each in its own scratch folder', async () => {
    const meter = addon({ id: 2, title: 'Meter', folders: [['Meter', '1']] });
    const h = createHarness([bagger, meter]);
    serve(h.fake, bagger, newBagger());
    serve(h.fake, meter, folders({ Meter: { 'Meter.toc': toc('Meter') } }));
    h.fake.addRepo('bv', 'Raid', {
      defaultBranch: 'main',
      branches: { main: { sha: 'aaaaaaa111', files: folders({ Raid: { 'Raid.toc': toc('Raid') } }) } },
    });
    const firstCopy = h.fake.hold('copyFolder');
    const ctx = h.context({ skipRefresh: true });
    const jobs = [
      h.engine.installAddon(bagger, {}, ctx),
      h.engine.installAddon(meter, {}, ctx),
      h.engine.installFromRepository('https://github.com/bv/Raid', {}, ctx),
    ];
    await firstCopy.reached;
    await settle();
    // Everything before the lock ran for all three; inside it, only the first.
    const extracts = h.fake.callsOf('extractZip').map((args) => String(args[1]));
    expect(new Set(extracts).size).toBe(3);
    expect(extracts.every((path) => path.startsWith(`${h.fake.userData}/addon-jobs/`))).toBe(true);
    expect(h.fake.callsOf('readDir').filter((args) => args[0] === ADDONS)).toHaveLength(1);
    expect(h.fake.callsOf('copyFolder')).toHaveLength(1);
    // A fourth install waits for nothing: it is refused.
    const fourth = addon({ id: 9, title: 'Fourth', folders: [['Fourth', '1']] });
    expect(await h.engine.installAddon(fourth, {}, ctx)).toBe(false);
    expect(h.toasts.at(-1)).toMatchObject({
      type: 'warning',
      message: 'You can install up to 3 addons at once. Wait for one to finish, then try again.',
    });
    firstCopy.release();
    await Promise.all(jobs);
    expect(h.fake.children(ADDONS).filter((n) => !n.startsWith('.'))).toEqual(['Bagger', 'Bagger_Options', 'Meter', 'Raid']);
  });
});

describe('families', () => {
  const parent = addon({ id: 30, title: 'Plates', folders: [['Plates', '1'], ['Plates_Lib', '0'], ['LibShared', '0']], has_variations: [31] });
  const lite = addon({ id: 31, title: 'Plates Lite', folders: [['Plates', '1']], variation: 30 });
  const library = addon({ id: 32, title: 'LibShared', folders: [['LibShared', '1']] });
  const other = addon({ id: 33, title: 'Other', folders: [['Other', '1'], ['Plates_Lib', '0']] });

  function installedFamily(h: ReturnType<typeof createHarness>, withOther: boolean) {
    h.fake.layout(ADDONS, {
      'Plates/Plates.toc': toc('Plates'),
      'Plates/Plates.brimvale': 'ID: 30\nFolders: Plates,Plates_Lib,LibShared\nFilename: Plates-1.0.0.zip',
      'Plates_Lib/Plates_Lib.toc': toc('Plates Lib'),
      'LibShared/LibShared.toc': toc('LibShared'),
      'LibShared/LibShared.brimvale': 'ID: 32\nFolders: LibShared\nFilename: LibShared-1.0.0.zip',
      ...(withOther
        ? { 'Other/Other.toc': toc('Other'), 'Other/Other.brimvale': 'ID: 33\nFolders: Other,Plates_Lib\nFilename: Other-1.0.0.zip' }
        : {}),
    });
  }

  it.each([
    ['alone', false, ['Plates', 'Plates_Lib']],
    ['with another addon listing its library', true, ['Plates']],
  ])('switching to a variation %s stages exactly the family folders no one else uses', async (_name, withOther, staged) => {
    const h = createHarness([parent, lite, library, other]);
    installedFamily(h, withOther);
    serve(h.fake, lite, folders({ Plates: { 'Plates.toc': toc('Plates Lite') } }));
    const ctx = h.context();
    await ctx.refresh?.();
    expect(await h.engine.installAddon(lite, { skipConfirmation: true }, ctx)).toBe(true);
    expect(h.fake.callsOf('stageAddonFoldersForUndo')).toEqual([[ADDONS, staged]]);
    expect(h.fake.node(`${ADDONS}/LibShared`)).toBeDefined();
  });

  it('asks before installing a variation whose installed parent bundles another installed addon', async () => {
    const h = createHarness([parent, lite, library]);
    installedFamily(h, false);
    serve(h.fake, lite, folders({ Plates: { 'Plates.toc': toc('Plates Lite') } }));
    const asked: unknown[] = [];
    const ctx = h.context({ onDeleteConfirmation: (request) => asked.push(request) });
    await ctx.refresh?.();
    expect(await h.engine.installAddon(lite, {}, ctx)).toBe(false);
    expect(asked).toMatchObject([{ mode: 'installation', addon: { id: 30 }, record: { id: 31 }, children: [{ id: 32 }] }]);
    expect(h.fake.callsOf('downloadZipFromUrl')).toEqual([]);
    expect(await h.engine.installAddon(lite, { isReinstall: true }, ctx)).toBe(true);
  });

  it('switches variation only after the chosen one installed; a failure leaves the old member in place', async () => {
    const h = createHarness([parent, lite, library]);
    installedFamily(h, false);
    const before = h.fake.snapshot(ADDONS);
    serve(h.fake, lite, 'html');
    const ctx = h.context();
    await ctx.refresh?.();
    expect(await h.engine.switchVariation(lite, ctx, { confirmed: true })).toBe(false);
    expect(h.fake.snapshot(ADDONS)).toEqual(before);
    expect(h.toasts.map((t) => t.message)).toContain('Failed to switch variations.');
  });
});

describe('GitHub-hosted catalogue addons', () => {
  const gitBars = addon({
    id: 40,
    title: 'Git Bars',
    folders: [['GitBars', '1']],
    website_link: 'https://github.com/bv/GitBars',
    file: 'https://web.test/files/GitBars.zip',
  });

  it('records the fingerprint from before the download, so a branch that moved during it shows as an update', async () => {
    const h = createHarness([gitBars]);
    const branch = { sha: '1111111aaaa', files: folders({ GitBars: { 'GitBars.toc': toc('Git Bars') } }) };
    h.fake.addRepo('bv', 'GitBars', { defaultBranch: 'main', branches: { main: { sha: '0000000', files: [] }, wotlk: branch } });
    const download = h.fake.downloadZipball;
    h.fake.downloadZipball = async (...args) => {
      const path = await download(...args);
      branch.sha = '2222222bbbb';
      return path;
    };
    const ctx = h.context();
    expect(await h.engine.installAddon(gitBars, {}, ctx)).toBe(true);
    expect(h.fake.callsOf('downloadZipball')).toEqual([['bv', 'GitBars', 'wotlk']]);
    expect(parseMetadata(h.fake.read(`${ADDONS}/GitBars/GitBars.brimvale`) ?? '')).toMatchObject({ gitFingerprint: '1111111', gitRef: 'wotlk' });
    const entries = await ctx.refresh?.();
    expect(entries?.GitBars).toMatchObject({ gitNeedsUpdate: true });
  });

  it('falls back to the catalogue archive when GitHub fails', async () => {
    const h = createHarness([gitBars]);
    serve(h.fake, gitBars, folders({ GitBars: { 'GitBars.toc': toc('Git Bars') } }));
    expect(await h.engine.installAddon(gitBars, {}, h.context())).toBe(true);
    expect(h.fake.callsOf('downloadZipFromUrl')).toHaveLength(1);
    expect(parseMetadata(h.fake.read(`${ADDONS}/GitBars/GitBars.brimvale`) ?? '').gitFingerprint).toBeUndefined();
  });
});

describe('names are never paths', () => {
  it('refuses a catalogue record whose main folder is not a plain name, touching nothing', async () => {
    const hostile = addon({ id: 50, title: 'Hostile', folders: [['X\\..\\..\\WTF', '1']] });
    const h = createHarness([hostile]);
    h.fake.layout(`${GAME}/WTF`, { 'Config.wtf': 'SET x' });
    serve(h.fake, hostile, folders({ X: { 'X.toc': 'x' } }));
    expect(await h.engine.installAddon(hostile, {}, h.context())).toBe(false);
    expect(h.toasts.map((t) => t.message)).toEqual(['Main folder not found for "Hostile"']);
    expect(h.fake.callsOf('downloadZipFromUrl')).toEqual([]);
    expect(h.fake.read(`${GAME}/WTF/Config.wtf`)).toBe('SET x');
  });
});
