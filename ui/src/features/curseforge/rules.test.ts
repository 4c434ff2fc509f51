import { describe, expect, it } from 'vitest';
import { CLASSIC_EXPANSIONS, classicExpansion } from './expansions';
import type { CfFile } from './model';
import { archiveName, compatibleFiles, downloadProgress, installedFolders, newerFile, orderFiles, pickForChannel, retryWait, targetVersionOf } from './rules';

const wotlk = classicExpansion('wotlk-classic')!;
const f = (id: number, releaseType: number, fileDate: string, gameVersions: string[], downloadCount = 0): CfFile => ({
  id, releaseType, fileDate, gameVersions, downloadCount, fileName: `f${id}.zip`,
});

describe('expansions', () => {
  it.each([
    ['vanilla-classic', 67408, '1.15.7'],
    ['tbc-classic', 73246, '2.5.4'],
    ['wotlk-classic', 73713, '3.4.4'],
    ['cata-classic', 77522, '4.4.2'],
  ])('%s has type %i and offers %s first', (key, typeId, newest) => {
    expect(classicExpansion(key)).toMatchObject({ typeId, versions: expect.arrayContaining([newest]) });
    expect(classicExpansion(key)!.versions[0]).toBe(newest);
  });
  it('refuses other classic kinds and lists nothing for default clients', () => {
    expect(() => classicExpansion('mop-classic')).toThrow('Unsupported game version: mop-classic');
    expect(classicExpansion('wotlk')).toBeNull();
    expect(CLASSIC_EXPANSIONS).toHaveLength(4);
  });
});

describe('file choice', () => {
  const files = [
    f(10, 1, '2024-01-01', ['3.4.3']),
    f(11, 1, '2024-06-01', ['3.4.4', '3.4.3']),
    f(12, 2, '2024-07-01', ['3.4.4']),
    f(13, 3, '2024-08-01', ['3.4.4']),
    f(14, 1, '2024-06-01', ['3.4.4'], 50),
  ];
  it('orders release, beta, alpha, then newest, most downloaded, highest id', () => {
    expect(orderFiles(files).map((x) => x.id)).toEqual([14, 11, 10, 12, 13]);
    expect(orderFiles([f(2, 1, 'x', []), f(3, 1, 'x', [])]).map((x) => x.id)).toEqual([3, 2]);
  });
  it.each([
    [1, 14],
    [2, 14],
    [3, 14],
    [null, 14],
  ])('a reinstall tracked as %s takes %i', (tracked, id) => {
    expect(pickForChannel(orderFiles(files), tracked)?.id).toBe(id);
  });
  it('keeps to the channel when only pre-releases are newer', () => {
    const pre = orderFiles([f(20, 3, '2024-08-01', ['3.4.4']), f(21, 2, '2024-07-01', ['3.4.4'])]);
    expect(pickForChannel(pre, 2)?.id).toBe(21);
    expect(pickForChannel(pre, 1)?.id).toBe(21);
  });
  it.each<[string, string | null, string]>([
    ['a target version nobody lists', '3.4.0', 'No files available for version 3.4.0'],
    ['files for 3.3.5 only', null, 'No compatible files found for wotlk-classic. Available versions: 3.3.5. This addon may not support wotlk-classic yet.'],
  ])('refuses %s', (_what, target, message) => {
    expect(() => compatibleFiles([f(1, 1, '2024-01-01', ['3.3.5'])], wotlk, target)).toThrow(message);
  });
  it('keeps files listing the target version, else any of the expansion', () => {
    expect(compatibleFiles(files, wotlk, '3.4.3').map((x) => x.id)).toEqual([10, 11]);
    expect(compatibleFiles([...files, f(30, 1, 'x', ['3.3.5'])], wotlk).map((x) => x.id)).not.toContain(30);
  });
});

describe('update check', () => {
  it.each<[string, number | null, string[], number, number | null]>([
    ['a release moves to the newest release only', 1, ['3.4.4'], 11, 14],
    ['an addon on the newest file has no update', 3, ['3.4.4'], 14, null],
    ['a beta takes a newer release before a beta', 2, ['3.4.4'], 11, 14],
    ['a single tracked version is kept', 1, ['3.4.3'], 10, 11],
  ])('%s', (_what, releaseType, versions, tracked, expected) => {
    const files = [f(10, 1, '2024-01-01', ['3.4.3']), f(11, 1, '2024-06-01', ['3.4.4', '3.4.3']), f(12, 2, '2024-07-01', ['3.4.4']),
      f(13, 3, '2024-08-01', ['3.4.4']), f(14, 1, '2024-09-01', ['3.4.4'])];
    const version = targetVersionOf(versions, wotlk);
    expect(newerFile(files, tracked, releaseType, version)?.id ?? null).toBe(expected);
  });
  it('an alpha moves to the newer alpha, never to an older release that sorts first', () => {
    const files = [f(10, 1, '2024-01-01', ['3.4.4']), f(20, 3, '2024-08-01', ['3.4.4']), f(21, 3, '2024-09-01', ['3.4.4'])];
    expect(newerFile(files, 20, 3, '3.4.4')?.id).toBe(21);
  });
  it.each<[string[], string]>([
    [['3.4.3'], '3.4.3'],
    [['3.4.3', '3.4.1'], '3.4.3'],
    [['3.3.5', '9.9'], '3.4.4'],
    [[], '3.4.4'],
  ])('checks %j against %s', (versions, expected) => {
    expect(targetVersionOf(versions, wotlk)).toBe(expected);
  });
});

describe('downloads', () => {
  it.each([
    ['Addon 1.0.zip', 'cf-7-99-Addon_1.0.zip'],
    ['dir/Evil name?.rar', 'cf-7-99-Evil_name_.rar.zip'],
    ['', 'cf-7-99-addon.zip'],
    [undefined, 'cf-7-99-addon.zip'],
  ])('names %j %s', (name, expected) => {
    expect(archiveName(7, 99, name)).toBe(expected);
  });
  it.each([
    [{ loaded: 50, total: 100, percent: 50 }, null, 45],
    [{ loaded: 200, total: null, percent: null }, 400, 45],
    [{ loaded: 0, total: null, percent: 70 }, null, 5],
    [{ loaded: 128 * 1024, total: 0, percent: 99 }, 0, 8],
    [{ loaded: 2 * 128 * 1024, total: null, percent: null }, null, 11],
    [{ loaded: 100 * 128 * 1024, total: null, percent: null }, null, 85],
  ])('shows %j (expected size %s) as %s %%', (event, expected, shown) => {
    expect(downloadProgress(event, expected)).toBeCloseTo(shown);
  });
  it('waits base × 1.5^(n−1) between attempts', () => {
    expect([1, 2, 3, 4].map((n) => retryWait(5000, n))).toEqual([5000, 7500, 11250, 16875]);
    expect(retryWait(500, 1)).toBe(500);
  });
});

describe('installed folders', () => {
  it.each<[string, Parameters<typeof installedFolders>[0], string[]]>([
    ['new entries win', { before: ['Other'], after: ['Other', 'Bags', 'Bags_Options'], modules: ['X'], name: 'Bags' }, ['Bags', 'Bags_Options']],
    ['else existing module folders', { before: ['Bags', 'Other'], after: ['Bags', 'Other'], modules: ['bags', 'Missing'], name: 'x' }, ['Bags']],
    ['else folders named like the addon', { before: ['BagWarden', 'BagWarden_Config', 'Bagger'], after: ['BagWarden', 'BagWarden_Config', 'Bagger'], modules: [], name: 'Bag Warden' }, ['BagWarden', 'BagWarden_Config']],
    ['or its slug', { before: ['QuestLines'], after: ['QuestLines'], modules: [], name: 'Zzz', slug: 'quest-lines' }, ['QuestLines']],
    ['none', { before: ['A'], after: ['A'], modules: [], name: 'B' }, []],
    ['module names that climb out are ignored', { before: ['A'], after: ['A'], modules: ['../A', '.'], name: 'B' }, []],
  ])('%s', (_what, input, expected) => {
    expect(installedFolders(input)).toEqual(expected);
  });
});
