import { describe, expect, it } from 'vitest';
import { bestTocName, canonicalFolderName, groupTocVariants } from './engine/archiveLayout';
import { bestBranchForExpansion, branchFromHint, chooseBranch, normalizeExpansion, parseGitHubUrl } from './github';
import { catalogMetadata, customMetadata, parseMetadata, repositoryMetadata, toggleDisableUpdates } from './detection/metadata';
import { folderListOf, hasVariations, variationIdsOf, type CatalogAddon, type InstalledAddon } from './model';
import { archiveFileName, isPathInsideDirectory, isSafeFolderName } from './names';
import { normalizeTitle } from './detection/titles';
import { compareVersions, isUpdatable, needsUpdate } from './detection/versions';

describe('metadata files', () => {
  it('reads keys by their rules: ID and Filename anywhere, others at a line start, flags only as "true" lines', () => {
    const meta = parseMetadata(
      'Folders: Bagger, Bagger_Options ,\nFilename: Bagger-1.2.zip\r\nWordPressVersion: 1.2\n' +
        ' DisableUpdates: true\nCustomAddon: truely\nRepoImport:  true \nNote ID:77',
    );
    expect(meta).toMatchObject({
      id: 77,
      folders: ['Bagger', 'Bagger_Options'],
      filename: 'Bagger-1.2.zip',
      wordPressVersion: '1.2',
      disableUpdates: false,
      customAddon: false,
      repoImport: true,
    });
  });

  it('writes each form with its fixed key order; only the repository form ends with a line feed', () => {
    expect(
      catalogMetadata({
        id: 12,
        folders: ['A', 'A_Config'],
        filename: 'a.zip',
        version: '',
        updatedAt: '2024-01-01T00:00:00.000Z',
        gitFingerprint: 'abc1234',
        gitRef: 'main',
        disableUpdates: true,
      }),
    ).toBe(
      'ID: 12\nFolders: A,A_Config\nFilename: a.zip\nWordPressVersion: 1.0.0\nBackendVersion: 1.0.0\n' +
        'UpdatedAt: 2024-01-01T00:00:00.000Z\nGitFingerprint: abc1234\nGitRef: main\nDisableUpdates: true',
    );
    expect(repositoryMetadata({ folders: ['R'], repoUrl: 'https://github.com/o/r', repoName: 'r', gitRef: 'wotlk' })).toBe(
      'ID: 0\nFolders: R\nGitRef: wotlk\nRepoUrl: https://github.com/o/r\nRepoName: r\nRepoImport: true\n',
    );
    expect(customMetadata({ id: 3, folders: ['C'], updatedAt: 'T' })).toBe(
      'ID: 3\nFolders: C\nFilename: custom-addon\nUpdatedAt: T\nDisableUpdates: true\nCustomAddon: true',
    );
  });

  it('toggles DisableUpdates back and forth without touching the other lines', () => {
    const on = toggleDisableUpdates('ID: 1\nFolders: A');
    expect(on).toEqual({ text: 'ID: 1\nFolders: A\nDisableUpdates: true', disabled: true });
    expect(toggleDisableUpdates(on.text)).toEqual({ text: 'ID: 1\nFolders: A', disabled: false });
  });
});

describe('record fields', () => {
  it('keeps only safe folder names: no "..", separators, colons or leading dots', () => {
    const record = {
      id: 1,
      title: 'x',
      custom_fields: {
        folder_list: [['Good', '1'], ['X\\..\\..\\WTF', '0'], ['C:evil', '0'], ['.git', '0'], ['a/b', '0'], ['good', '0']],
      },
    } as CatalogAddon;
    expect(folderListOf(record)).toEqual([{ name: 'Good', main: true }]);
    expect(['Bagger', 'My-Addon_2'].every(isSafeFolderName)).toBe(true);
    expect(['', '.hidden', 'a..b', 'a/b', 'a\\b', 'C:x'].some(isSafeFolderName)).toBe(false);
  });

  it('reads variation ids from a list or a serialised array', () => {
    const withList = { id: 1, title: '', custom_fields: { has_variations: [5, '6'] } } as CatalogAddon;
    const serialised = { id: 1, title: '', custom_fields: { has_variations: 'a:2:{i:0;i:11;i:1;i:12;}' } } as CatalogAddon;
    expect(variationIdsOf(withList)).toEqual([5, 6]);
    expect(variationIdsOf(serialised)).toEqual([11, 12]);
  });

  it.each([
    ['a parent with a serialised list', { has_variations: 'a:1:{i:0;i:11;}', variation: '' }, true],
    ['a variation of another addon', { has_variations: '', variation: '10' }, true],
    ['the service\'s empty fields', { has_variations: '', variation: '' }, false],
    ['an empty serialised list and a zero parent', { has_variations: 'a:0:{}', variation: '0' }, false],
    ['no fields at all', {}, false],
  ])('%s can switch variation: %s', (_name, fields, expected) => {
    expect(hasVariations({ id: 1, title: '', custom_fields: fields } as CatalogAddon)).toBe(expected);
  });
});

describe('versions and update rules', () => {
  it.each([
    ['1.10.0', '1.9.9', 1],
    ['1.2', '1.2.0', 0],
    ['2.0.0-beta', '2.0.0', 0],
    ['v3', '1', -1],
    ['1.0.1', '1.0.0.9', 1],
  ])('compares %s with %s numerically', (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
  });

  const entry = (fields: Partial<InstalledAddon>, version = '1.1.0', file = 'https://x/A-1.1.0.zip'): InstalledAddon => ({
    id: 5,
    title: 'A',
    custom_fields: { version, file },
    corrupted: false,
    missingFolders: [],
    localVersion: '1.1.0',
    disableUpdates: false,
    customAddon: false,
    repoImport: false,
    ...fields,
  });

  it.each([
    ['same version and file', {}, false, false],
    ['newer catalogue version', { localVersion: '1.0.9' }, true, true],
    ['another archive name', { storedFilename: 'A-1.0.zip' }, true, true],
    ['a missing folder', { corrupted: true }, true, true],
    ['updates switched off', { localVersion: '1.0.0', disableUpdates: true }, true, false],
    ['unknown local version', { localVersion: 'Custom' }, true, false],
    ['repository import without news', { repoImport: true, localVersion: '0.1' }, false, false],
    ['repository import that moved', { repoImport: true, repoNeedsUpdate: true }, true, true],
  ])('%s: needs an update %s, counts as updatable %s', (_name, fields, needs, updatable) => {
    expect(needsUpdate(entry(fields))).toBe(needs);
    expect(isUpdatable(entry(fields))).toBe(updatable);
  });
});

describe('title normalisation', () => {
  it.each([
    ['|cff00ff00Bag|r Sorter |cFFFF0000Plus|r', 'bag sorter plus'],
    ['Bagnon - Ace3', 'bagnon'],
    ['Questie Classic 10.2.1', 'questie'],
    ['&lt;DBM&gt; Core &amp; More', 'dbm core & more'],
    ['|TInterface\\Icons\\x:16|t Bags v2.0', 'bags'],
    ['“Smart” Grace', '"smart" grace'],
    ['Ace3', ''],
  ])('%s -> %s', (title, expected) => {
    expect(normalizeTitle(title)).toBe(expected);
  });
});

describe('names and paths', () => {
  it.each([
    ['MyAddon.zip', 'addon-7-1000-MyAddon.zip'],
    ['My Addon (v2)!.zip', 'addon-7-1000-My_Addon__v2.zip'],
    ['..%2F..%2Fevil.zip', 'addon-7-1000-evil.zip'],
    ['', 'addon-7-1000-addon.zip'],
    [`${'x'.repeat(300)}.zip`, `addon-7-1000-${'x'.repeat(200)}.zip`],
  ])('archive name from %s', (source, expected) => {
    const name = archiveFileName(7, 1000, decodeURIComponent(source));
    expect(name).toBe(expected);
    expect(name).toMatch(/^[A-Za-z0-9._-]+\.zip$/);
    expect(name).not.toContain('..');
  });

  it.each([
    ['/g/Interface/AddOns', '/g', true],
    ['/g/Interface/AddOns/../../../etc', '/g', false],
    ['/g/x/../Interface', '/g', true],
    ['/gx/Interface', '/g', false],
    ['C:\\WoW\\Interface\\AddOns', 'c:/wow', true],
    ['C:\\WoW\\..\\Other', 'C:\\WoW', false],
    ['relative/AddOns', '/g', false],
  ])('%s inside %s: %s', (child, parent, inside) => {
    expect(isPathInsideDirectory(child, parent)).toBe(inside);
  });
});

describe('GitHub addresses', () => {
  it.each([
    ['https://github.com/Owner/Repo', { owner: 'Owner', repo: 'Repo' }],
    ['http://www.github.com/o/r.git', { owner: 'o', repo: 'r' }],
    ['https://github.com/o/r/tree/feature%2Fx/src/?q=1#top', { owner: 'o', repo: 'r', refHint: 'feature/x/src', refKind: 'path' }],
    ['https://github.com/o/r/releases/tag/v1.2', { owner: 'o', repo: 'r', refHint: 'v1.2', refKind: 'tag' }],
    ['https://github.com/o/r/commit/abc1234', { owner: 'o', repo: 'r', refHint: 'abc1234', refKind: 'commit' }],
    ['https://gitlab.com/o/r', null],
    ['https://github.com.evil.test/o/r', null],
    ['ftp://github.com/o/r', null],
    ['https://github.com/only-owner', null],
  ])('%s', (url, expected) => {
    expect(parseGitHubUrl(url)).toEqual(expected);
  });
});

describe('branch choice', () => {
  it.each([
    ['wotlk', ['main', 'classic', 'wotlk', 'cata'], 'wotlk'],
    ['wotlk-classic', ['main', 'wrath-classic', 'classic-era'], 'wrath-classic'],
    ['vanilla', ['main', 'classic-era', 'wotlk-classic'], 'classic-era'],
    ['classic', ['main', 'release/1.12'], 'release/1.12'],
    ['cataclysm', ['master', 'cata-4.3.4', 'mop-5.4.8'], 'cata-4.3.4'],
    ['tbc', ['main', 'bcc'], 'bcc'],
    ['legion', ['main', 'retail'], undefined],
    // "classic" fits vanilla better than tbc; a tbc client gets nothing from it.
    ['tbc', ['main', 'classic'], undefined],
  ])('%s among %j -> %s', (expansion, branches, expected) => {
    expect(bestBranchForExpansion(branches, expansion)).toBe(expected);
  });

  it('normalises expansion names', () => {
    expect(['cataclysm-classic', 'Classic', 'wotlk-classic', 'MOP'].map(normalizeExpansion)).toEqual(['cata', 'vanilla', 'wotlk', 'mop']);
  });

  it('matches a URL path to the longest branch it lies below', () => {
    expect(branchFromHint(['feature', 'feature/new-ui', 'main'], 'feature/new-ui/src/core')).toBe('feature/new-ui');
    expect(branchFromHint(['main'], 'docs')).toBeUndefined();
  });

  const inspect = (branches: string[], defaultBranch = 'main') => ({
    inspectRepo: async () => ({ owner: 'o', repo: 'r', defaultBranch, branches, tags: [] }),
  });
  const url = (hint?: string) => parseGitHubUrl(`https://github.com/o/r${hint ?? ''}`)!;

  it.each([
    ['an explicit ref, without asking', url(), { gitRef: 'pinned' }, ['main'], 'pinned'],
    ['a release link as it is', url('/releases/tag/v2'), {}, ['main', 'wotlk'], 'v2'],
    ['the preferred ref when listed', url(), { preferredRef: 'wotlk', expansion: 'vanilla' }, ['main', 'wotlk', 'classic'], 'wotlk'],
    ['the URL branch before the expansion', url('/tree/main'), { expansion: 'wotlk' }, ['main', 'wotlk'], 'main'],
    ['the expansion branch', url(), { expansion: 'wotlk' }, ['main', 'wotlk'], 'wotlk'],
    ['the default branch', url(), { expansion: 'legion' }, ['develop', 'master'], 'master'],
    ['a guess without branch information', url(), { expansion: 'tbc' }, [], 'burning-crusade'],
  ])('%s', async (_name, parsed, options, branches, expected) => {
    const choice = await chooseBranch(inspect(branches as string[], branches.includes('master') ? 'master' : 'main'), parsed, options);
    expect(choice.gitRef).toBe(expected);
  });

  it('does not guess when the repository does not exist', async () => {
    const missing = { inspectRepo: () => Promise.reject(Object.assign(new Error('GitHub repository was not found.'), { code: 'NOT_FOUND' })) };
    await expect(chooseBranch(missing, url(), {})).rejects.toMatchObject({ code: 'NOT_FOUND' });
  });
});

describe('folder names from archives', () => {
  it.each([
    ['the main name when its TOC is there', ['MyAddon'], 'MyAddon-1.2.3', 'MyAddon'],
    ['the main name when there is no TOC', [], 'Whatever', 'MyAddon'],
    ['a listed folder', ['MyAddon_Options'], 'opts', 'MyAddon_Options'],
    ['the folder itself', ['Other', 'Pack'], 'Pack', 'Pack'],
    ['the TOC name the folder is a version of', ['Lib', 'LibFoo'], 'LibFoo-2.0', 'LibFoo'],
    ['the longest TOC name', ['Ab', 'Abc'], 'zzz', 'Abc'],
    ['never another installed addon’s folder', ['Bagger'], 'Bagger-2', 'MyAddon'],
  ])('%s', (_name, tocs, entry, expected) => {
    expect(canonicalFolderName(tocs, entry, 'MyAddon', ['MyAddon', 'MyAddon_Options'], ['Bagger'])).toBe(expected);
  });

  it('groups TOC variants of one addon and picks one name among several addons', () => {
    expect([...groupTocVariants(['Quest', 'Quest_Vanilla', 'Quest-Wrath', 'Quest_TBC', 'Other']).entries()]).toEqual([
      ['Quest', ['Quest', 'Quest_Vanilla', 'Quest-Wrath', 'Quest_TBC']],
      ['Other', ['Other']],
    ]);
    expect([...groupTocVariants(['Map_Vanilla', 'Map_Cata']).keys()]).toEqual(['Map']);
    expect(bestTocName(['My Addon', 'Core', 'Core-Plus'])).toBe('Core-Plus');
    expect(bestTocName(['Longer', 'Short'])).toBe('Short');
  });
});
