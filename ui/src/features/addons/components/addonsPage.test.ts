// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { sanitizeHtml } from '@/lib/html';
import type { CatalogAddon, InstalledAddon, InstalledMap } from '../model';
import { exportCode, MAX_IMPORT_IDS, parseImportCode } from '@/lib/addonCodes';
import {
  EMPTY_GROUPS,
  deleteGroup,
  groupNameProblem,
  groupsFileName,
  parseGroupsFile,
  saveGroup,
  setAddonGroups,
  cleanGroupName,
} from '@/components/groups/groupsFile';
import { compareTitles, effectiveSearch, formatInstalls, localListing, searchVariants, usesServerListing, type BrowseQuery } from './browseListing';
import { myAddonsRows, uniqueInstalled } from './myAddonsRows';

function record(id: number, title: string, extra: Partial<CatalogAddon> = {}, fields: Record<string, unknown> = {}): CatalogAddon {
  return { id, title: { rendered: title }, custom_fields: { folder_list: [[`F${id}`, '1']], installs: 0, ...fields }, ...extra };
}

function installed(id: number, title: string, extra: Partial<InstalledAddon> = {}): InstalledAddon {
  return {
    ...record(id, title, {}, { version: '1.0' }),
    corrupted: false,
    missingFolders: [],
    localVersion: '1.0',
    disableUpdates: false,
    customAddon: false,
    repoImport: false,
    ...extra,
  };
}

const base: BrowseQuery = { search: '', categories: [], sort: 'installs', serverAddonIds: null, hideInstalled: false };

describe('the Browse listing', () => {
  it.each([
    ['no filters, popularity', {}, true],
    ['recently updated', { sort: 'recently_updated' }, true],
    ['a category', { categories: ['Combat'] }, false],
    ['a server', { serverAddonIds: new Set([1]) }, false],
    ['hide installed', { hideInstalled: true }, false],
    ['A-Z', { sort: 'title_asc' }, false],
    ['Z-A', { sort: 'title_desc' }, false],
  ] as [string, Partial<BrowseQuery>, boolean][])('%s: served by the service = %s', (_name, change, server) => {
    expect(usesServerListing({ ...base, ...change })).toBe(server);
  });

  it('hide installed never lists an installed addon', () => {
    const catalog = [record(1, 'A'), record(2, 'B'), record(3, 'C')];
    const shown = localListing(catalog, { ...base, hideInstalled: true }, new Set([2]));
    expect(shown.map((r) => r.id)).toEqual([1, 3]);
  });

  it('sorts A-Z: leading non-letters first (by their first letter on), numbers numerically, case ignored', () => {
    const titles = ['addon 10', 'Addon 9', '[Core] Bags', 'zeta', '2 Step', 'Beta'];
    const catalog = titles.map((t, i) => record(i + 1, t));
    const shown = localListing(catalog, { ...base, sort: 'title_asc' }, new Set());
    expect(shown.map((r) => (r.title as { rendered: string }).rendered)).toEqual(['[Core] Bags', '2 Step', 'Addon 9', 'addon 10', 'Beta', 'zeta']);
    expect(compareTitles('b', 'A')).toBeGreaterThan(0);
  });

  it('filters by decoded category labels and puts the server addons first', () => {
    const catalog = [
      record(1, 'One', { addon_categories: ['Bags &amp; Inventory'] }, { installs: 10 }),
      record(2, 'Two', { addon_categories: ['Combat'] }, { installs: 50 }),
      record(3, 'Three', { addon_categories: ['Bags &amp; Inventory'] }, { installs: 30 }),
    ];
    expect(localListing(catalog, { ...base, categories: ['Bags & Inventory'] }, new Set()).map((r) => r.id)).toEqual([3, 1]);
    expect(localListing(catalog, { ...base, serverAddonIds: new Set([1]) }, new Set()).map((r) => r.id)).toEqual([1, 2, 3]);
  });

  it.each([
    ['a', ''],
    [' a ', ''],
    ['ab', 'ab'],
    ['  Bag  ', 'Bag'],
  ])('search %j counts as %j', (typed, used) => {
    expect(effectiveSearch(typed)).toBe(used);
  });

  it('sends up to three distinct search variants', () => {
    expect(searchVariants('Bag-Sorter  Pro!')).toEqual(['Bag-Sorter  Pro!', 'BagSorter  Pro', 'bagsorter pro']);
    expect(searchVariants('bags')).toEqual(['bags']);
  });

  it.each([
    [999, '999'],
    [1000, '1.0K'],
    [15_430, '15.4K'],
    [2_500_000, '2.5M'],
  ])('install count %d reads %s', (count, text) => {
    expect(formatInstalls(count)).toBe(text);
  });
});

describe('export and import codes', () => {
  const encode = (value: unknown) => btoa(JSON.stringify(value));

  it('round-trips the positive ids of an export', () => {
    expect(parseImportCode(exportCode([3001, 0, -4, 2.5, 3014, 3001]))).toEqual([3001, 3014]);
  });

  it.each([
    ['an empty list', encode([])],
    ['text', encode('hello')],
    ['an object', encode({ ids: [1] })],
    ['only non-positive numbers', encode([0, -1, 1.5, '7'])],
    ['not Base64', '%%%'],
    ['Base64 of no JSON', btoa('not json')],
  ])('rejects %s', (_name, code) => {
    expect(parseImportCode(code)).toBeNull();
  });

  it('keeps positive integers only, each once, at most the limit', () => {
    const many = Array.from({ length: MAX_IMPORT_IDS + 50 }, (_, i) => i + 1);
    expect(parseImportCode(encode([5, '6', 5, null, 7]))).toEqual([5, 7]);
    expect(parseImportCode(encode(many))).toHaveLength(MAX_IMPORT_IDS);
  });
});

describe('addon groups', () => {
  it.each([
    ['wotlk', 'srv-1', 'default', 'addon-grouping-wotlk-srv-1.json'],
    ['wotlk-classic', undefined, 'classic', 'addon-grouping-wotlk-classic-guest.json'],
    ['../x', 'a/b c', 'default', 'addon-grouping-___x-a_b_c.json'],
  ] as const)('file name for %s / %s (%s page)', (expansion, server, kind, name) => {
    expect(groupsFileName(expansion, server, kind)).toBe(name);
  });

  it.each([
    ['wotlk-classic', 'default'],
    ['wotlk', 'classic'],
  ] as const)('refuses %s for the %s page, so neither page writes the other\'s file', (expansion, kind) => {
    expect(() => groupsFileName(expansion, 'srv-1', kind)).toThrow();
  });

  it('trims and cuts names; refuses empty and case-insensitive duplicates', () => {
    expect(cleanGroupName('   A very long folder name  ')).toBe('A very long fol');
    const groups = [{ id: 'g1', name: 'Raid', color: '#4371e0', addonIds: [] }];
    expect(groupNameProblem('   ', groups)).toBe('required');
    expect(groupNameProblem(' raid ', groups)).toBe('duplicate');
    expect(groupNameProblem('RAID', groups, 'g1')).toBeNull();
  });

  it('reads the older single folderId, drops unknown groups and refuses text that is no groups file', () => {
    const text = JSON.stringify({
      folders: [{ id: 'g1', name: 'Raid', color: '#28a745' }],
      addons: { '3001': { folderId: 'g1' }, '3002': { folderIds: ['gone'] } },
    });
    expect(parseGroupsFile(text)?.addons).toEqual({ '3001': { folderIds: ['g1'] } });
    expect(parseGroupsFile(null)).toEqual(EMPTY_GROUPS);
    expect(parseGroupsFile('{"folders": [')).toBeNull();
    expect(parseGroupsFile('[1,2]')).toBeNull();
  });

  it('deleting a group takes its members out of it', () => {
    let file = saveGroup(EMPTY_GROUPS, { id: 'g1', name: 'Raid', color: '#4371e0', addonIds: [] });
    file = saveGroup(file, { id: 'g2', name: 'PvP', color: '#dc3545', addonIds: [] });
    file = setAddonGroups(file, ['3001'], ['g1', 'g2']);
    file = deleteGroup(file, 'g1');
    expect(file.addons).toEqual({ '3001': { folderIds: ['g2'] } });
    expect(file.folders.map((g) => [g.id, g.addonIds])).toEqual([['g2', ['3001']]]);
  });
});

describe('My Addons rows', () => {
  it('one row per addon (the sound copy), updates first, then newest', () => {
    const map: InstalledMap = {
      A: installed(1, 'Old', { lastUpdatedAt: '2024-01-01T00:00:00Z' }),
      B: installed(2, 'New', { lastUpdatedAt: '2024-06-01T00:00:00Z' }),
      C: installed(3, 'Behind', { localVersion: '0.9', lastUpdatedAt: '2023-01-01T00:00:00Z' }),
      D: installed(2, 'New', { corrupted: true }),
    };
    expect(uniqueInstalled(map).find((e) => e.id === 2)?.corrupted).toBe(false);
    const rows = myAddonsRows(map, { search: '', group: 'all', groups: EMPTY_GROUPS });
    expect(rows.map((r) => r.id)).toEqual([3, 2, 1]);
  });

  it('filters by group and ungrouped', () => {
    const map: InstalledMap = { A: installed(1, 'One'), B: installed(2, 'Two') };
    const groups = setAddonGroups(saveGroup(EMPTY_GROUPS, { id: 'g', name: 'G', color: '#4371e0', addonIds: [] }), ['1'], ['g']);
    expect(myAddonsRows(map, { search: '', group: 'g', groups }).map((r) => r.id)).toEqual([1]);
    expect(myAddonsRows(map, { search: '', group: 'ungrouped', groups }).map((r) => r.id)).toEqual([2]);
  });
});

describe('remote HTML', () => {
  it.each([
    ['<img src=x onerror="window.__pwned=1">', '<img>'],
    ['<script>window.__pwned=1</script><p>ok</p>', '<p>ok</p>'],
    ['<a href="javascript:alert(1)">x</a>', '<a rel="noopener noreferrer">x</a>'],
    ['<a href="https://example.org" target="_blank" onclick="x()">x</a>', '<a href="https://example.org" rel="noopener noreferrer">x</a>'],
    ['<p style="position:fixed">t</p><iframe src="https://e.org"></iframe>', '<p>t</p>'],
    ['<svg><script>1</script></svg><b>b</b>', '<b>b</b>'],
  ])('%s becomes %s', (html, safe) => {
    expect(sanitizeHtml(html)).toBe(safe);
  });
});
