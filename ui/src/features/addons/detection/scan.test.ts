import { describe, expect, it } from 'vitest';
import { parseMetadata } from './metadata';
import { settle } from '../testing/fakeBridge';
import { ADDONS, EXPANSION, GAME, addon, createHarness, toc, quietLogs } from '../testing/harness';

quietLogs();

const bagger = addon({ id: 1, title: 'Bagger', folders: [['Bagger', '1'], ['Bagger_Options', '0']], version: '2.0.0' });
const meter = addon({ id: 2, title: 'Meter', folders: [['Meter', '1']], version: '1.0.0' });
const quest = addon({ id: 3, title: 'Quest Helper', folders: [['Quest', '1']] });
const questFork = addon({ id: 4, title: 'Quest Fork', folders: [['Quest', '1']] });
const plates = addon({ id: 10, title: 'Plates', folders: [['Plates', '1'], ['Plates_Lib', '0']], has_variations: [11] });
const platesLite = addon({ id: 11, title: 'Plates Lite', folders: [['Plates', '1']], variation: 10 });
const gitAddon = addon({ id: 20, title: 'Git Bars', folders: [['GitBars', '1']], website_link: 'https://github.com/bv/GitBars' });

const scan = (h: ReturnType<typeof createHarness>, extra: Record<string, unknown> = {}) =>
  h.engine.scanInstalledAddons(GAME, { expansion: EXPANSION, silent: true, ...extra });

describe('installed-addon scan', () => {
  it('matches folders through metadata files first, then by main folder, and repairs what is missing', async () => {
    const h = createHarness([bagger, meter, quest]);
    h.fake.layout(ADDONS, {
      'Bagger/Bagger.toc': toc('Bagger', '1.5.0'),
      'Bagger/Bagger.brimvale': 'ID: 1\nFolders: Bagger,Bagger_Options\nWordPressVersion: 1.5.0',
      'bagger_options/bagger_options.toc': toc('Bagger Options'),
      'Meter/Meter.toc': toc('Meter', '1.0.0'),
      'Stray/Stray.toc': toc('Stray'),
    });
    const entries = await scan(h);
    expect(Object.keys(entries).sort()).toEqual(['Bagger', 'Meter']);
    expect(entries.Bagger).toMatchObject({ id: 1, localVersion: '1.5.0', corrupted: false, localWordPressVersion: '1.5.0' });
    expect(entries.Meter).toMatchObject({ id: 2, missingFolders: [] });
    // The known id without Filename gets the line; the matched folder without a file gets one.
    expect(h.fake.read(`${ADDONS}/Bagger/Bagger.brimvale`)).toBe(
      'ID: 1\nFolders: Bagger,Bagger_Options\nWordPressVersion: 1.5.0\nFilename: Bagger-2.0.0.zip',
    );
    expect(parseMetadata(h.fake.read(`${ADDONS}/Meter/Meter.brimvale`) ?? '')).toMatchObject({
      id: 2,
      folders: ['Meter'],
      filename: 'Meter-1.0.0.zip',
    });
  });

  it('lists an addon with a missing folder as damaged, and treats an id the catalogue answers 404 for as unmanaged for 30 minutes', async () => {
    const h = createHarness([bagger]);
    h.fake.layout(ADDONS, {
      'Bagger/Bagger.toc': toc('Bagger'),
      'Bagger/Bagger.brimvale': 'ID: 1\nFilename: Bagger-2.0.0.zip',
      'Gone/Gone.brimvale': 'ID: 999\nFolders: Gone',
    });
    const entries = await scan(h);
    expect(entries.Bagger).toMatchObject({ corrupted: true, missingFolders: ['Bagger_Options'] });
    expect(entries.Gone).toBeUndefined();
    await scan(h);
    expect(h.fake.read(`${ADDONS}/Gone/Gone.brimvale`)).toBe('ID: 999\nFolders: Gone');
    expect(h.lookups).toEqual([999]);
    await h.clock.advance(1_800_000);
    await scan(h);
    expect(h.lookups).toEqual([999, 999]);
  });

  it.each([
    ['asks the user', {}, undefined, 1],
    ['takes the first when silent', { silent: true }, 3, 0],
    ['takes the first for a folder the user resolved', { skippedAddonFolders: ['quest'] }, 3, 0],
  ])('with two catalogue addons for one folder it %s', async (_name, options, matched, ambiguities) => {
    const h = createHarness([quest, questFork]);
    h.fake.layout(ADDONS, { 'Quest/Quest.toc': toc('Quest') });
    const raised: unknown[] = [];
    const entries = await h.engine.scanInstalledAddons(GAME, {
      expansion: EXPANSION,
      onAmbiguities: (list) => raised.push(...list),
      ...options,
    });
    expect(entries.Quest?.id).toBe(matched);
    expect(raised).toHaveLength(ambiguities);
  });

  it('prefers the candidate being installed, and writes no metadata into a folder an install is working on', async () => {
    const h = createHarness([quest, questFork]);
    h.fake.layout(ADDONS, { 'Quest/Quest.toc': toc('Quest') });
    h.engine.registry.register({ id: '4', addonKey: 'id:4', addonId: 4, gameDir: GAME, folderNames: ['Quest'] });
    const entries = await scan(h, { silent: false, onAmbiguities: () => undefined });
    expect(entries.Quest?.id).toBe(4);
    expect(h.fake.read(`${ADDONS}/Quest/Quest.brimvale`)).toBeUndefined();
  });

  it('lists the parent when a variation and its parent claim the same folder', async () => {
    const h = createHarness([platesLite, plates]);
    h.fake.layout(ADDONS, {
      'Plates/Plates.toc': toc('Plates'),
      'Plates/Plates.brimvale': 'ID: 11\nFolders: Plates\nFilename: PlatesLite-1.0.0.zip',
      'Plates_Lib/Plates_Lib.brimvale': 'ID: 10\nFolders: Plates,Plates_Lib\nFilename: Plates-1.0.0.zip',
    });
    const entries = await scan(h);
    expect(Object.values(entries).map((e) => e.id)).toEqual([10]);
  });

  it('lists a repository import spread over three folders once, and gives a folder the fingerprint its siblings recorded', async () => {
    const h = createHarness([]);
    const repo = (print?: string) =>
      `ID: 0\nFolders: Raid,Raid_Core,Raid_UI\n${print ? `GitFingerprint: ${print}\n` : ''}RepoUrl: https://github.com/bv/Raid\nRepoName: Raid\nRepoImport: true\n`;
    h.fake.layout(ADDONS, {
      'Raid/Raid.toc': toc('Raid', '3.1'),
      'Raid/Raid.brimvale': repo('abc1234'),
      'Raid_Core/Raid_Core.brimvale': repo(),
      'Raid_UI/Raid_UI.brimvale': repo('abc1234'),
    });
    h.fake.addRepo('bv', 'Raid', { defaultBranch: 'main', branches: { main: { sha: 'abc1234ffff', files: [] } } });
    const entries = await scan(h);
    expect(Object.keys(entries)).toEqual(['Raid']);
    expect(entries.Raid).toMatchObject({ title: 'Raid', repoImport: true, localGitFingerprint: 'abc1234', repoNeedsUpdate: false });
    expect(h.fake.read(`${ADDONS}/Raid_Core/Raid_Core.brimvale`)).toBe(`${repo()}GitFingerprint: abc1234\n`);
  });

  it('marks GitHub-hosted and repository addons whose remote moved', async () => {
    const h = createHarness([gitAddon]);
    h.fake.layout(ADDONS, {
      'GitBars/GitBars.toc': toc('Git Bars'),
      'GitBars/GitBars.brimvale': 'ID: 20\nFolders: GitBars\nFilename: GitBars-1.0.0.zip\nGitFingerprint: 1111111\nGitRef: wotlk',
      'Repo/Repo.brimvale': 'ID: 0\nFolders: Repo\nGitFingerprint: 2222222\nGitRef: main\nRepoUrl: https://github.com/bv/Repo\nRepoName: Repo\nRepoImport: true\n',
    });
    h.fake.addRepo('bv', 'GitBars', { defaultBranch: 'main', branches: { wotlk: { sha: '9999999aaa', files: [] } } });
    h.fake.addRepo('bv', 'Repo', { defaultBranch: 'main', branches: { main: { sha: '8888888bbb', files: [] } } });
    const entries = await scan(h);
    expect(entries.GitBars).toMatchObject({ gitNeedsUpdate: true, corrupted: true });
    expect(entries.Repo).toMatchObject({ repoNeedsUpdate: true });
    expect(h.fake.callsOf('fingerprint')).toEqual(
      expect.arrayContaining([
        ['bv', 'GitBars', 'wotlk'],
        ['bv', 'Repo', 'main'],
      ]),
    );
  });

  it('still lists repository imports and custom copies when the catalogue is unreachable', async () => {
    const h = createHarness([]);
    h.service.fetchAddonsPage = () => Promise.reject(new Error('Network Error'));
    h.fake.layout(ADDONS, {
      'Mine/Mine.toc': toc('Mine'),
      'Mine/Mine.brimvale': 'ID: 1\nFolders: Mine\nFilename: custom-addon\nDisableUpdates: true\nCustomAddon: true',
      'Repo/Repo.brimvale': 'ID: 0\nFolders: Repo\nRepoUrl: https://github.com/bv/Repo\nRepoName: Repo\nRepoImport: true\n',
      'Bagger/Bagger.brimvale': 'ID: 7\nFolders: Bagger',
    });
    const entries = await scan(h);
    expect(Object.keys(entries).sort()).toEqual(['Mine', 'Repo']);
    expect(entries.Mine).toMatchObject({ title: 'Mine (Custom)', customAddon: true, disableUpdates: true, localVersion: 'Custom' });
  });

  it('runs one scan per game directory: callers share it, another directory waits for it', async () => {
    const h = createHarness([meter]);
    h.fake.layout(ADDONS, { 'Meter/Meter.toc': toc('Meter') });
    h.fake.mkdirs('/games/other/Interface/AddOns');
    const held = h.fake.hold('scanAddonFolderMetadata');
    const first = scan(h);
    const second = h.engine.scanInstalledAddons(`${GAME}/`, { expansion: EXPANSION, silent: true });
    const other = h.engine.scanInstalledAddons('/games/other/Wow.exe', { expansion: EXPANSION, silent: true });
    await held.reached;
    await settle();
    expect(h.fake.callsOf('scanAddonFolderMetadata')).toEqual([[ADDONS]]);
    held.release();
    expect(await first).toBe(await second);
    await other;
    expect(h.fake.callsOf('scanAddonFolderMetadata')).toEqual([[ADDONS], ['/games/other/Interface/AddOns']]);
  });

  it('answers nothing for an AddOns folder outside the game folder', async () => {
    const h = createHarness([meter]);
    h.fake.resolveAddonsDir = async () => '/games/wow/../../etc/AddOns';
    const entries = await h.engine.scanInstalledAddons(GAME, { expansion: EXPANSION });
    expect(entries).toEqual({});
    expect(h.toasts.map((t) => t.message)).toEqual(['Invalid game directory.']);
  });
});
