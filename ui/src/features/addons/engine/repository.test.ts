import { describe, expect, it } from 'vitest';
import { parseMetadata } from '../detection/metadata';
import type { ZipEntry } from '../testing/fakeBridge';
import { ADDONS, addon, createHarness, folders, toc, quietLogs } from '../testing/harness';

quietLogs();

const quest: ZipEntry[] = [
  { name: 'Quest.toc', data: toc('Quest') },
  { name: 'Quest_Vanilla.toc', data: toc('Quest') },
  { name: 'Quest-Wrath.toc', data: toc('Quest') },
  { name: 'Quest.lua', data: '-- quest' },
  { name: 'Libs/' },
  { name: 'Libs/LibStub.lua', data: 'stub' },
  { name: 'README.md', data: 'readme' },
  ...folders({ Quest_Config: { 'Quest_Config.toc': toc('Quest Config') } }),
];

function harness() {
  const h = createHarness([]);
  h.fake.addRepo('bv', 'Quest', {
    defaultBranch: 'main',
    branches: {
      main: { sha: 'aaaaaaa000', files: quest },
      wotlk: { sha: 'bbbbbbb000', files: quest.map((e) => (e.name === 'Quest.lua' ? { ...e, data: '-- wotlk' } : e)) },
    },
  });
  return h;
}

describe('repository imports', () => {
  it('installs one folder for a root with several TOC variants, plus the addon folders below it', async () => {
    const h = harness();
    const result = await h.engine.installFromRepository('https://github.com/bv/Quest', {}, h.context());
    expect(result).toEqual({ status: 'installed', folders: ['Quest', 'Quest_Config'], gitRef: 'wotlk' });
    expect(h.fake.snapshot(`${ADDONS}/Quest`)).toMatchObject({
      'Quest.toc': expect.any(String),
      'Quest_Vanilla.toc': expect.any(String),
      'Quest-Wrath.toc': expect.any(String),
      'Quest.lua': '-- wotlk',
      'Libs/LibStub.lua': 'stub',
    });
    expect(Object.keys(h.fake.snapshot(`${ADDONS}/Quest`))).not.toContain('README.md');
    expect(h.fake.children(ADDONS).filter((n) => !n.startsWith('.'))).toEqual(['Quest', 'Quest_Config']);
    for (const folder of ['Quest', 'Quest_Config']) {
      expect(h.fake.read(`${ADDONS}/${folder}/${folder}.brimvale`)).toBe(
        'ID: 0\nFolders: Quest,Quest_Config\nGitFingerprint: bbbbbbb\nGitRef: wotlk\nRepoUrl: https://github.com/bv/Quest\nRepoName: Quest\nRepoImport: true\n',
      );
    }
    expect(h.toasts.at(-1)?.message).toBe('Successfully installed addon from repository: Quest');
    const entries = await h.context().refresh?.();
    expect(Object.keys(entries ?? {})).toEqual(['Quest']);
  });

  it('installs the branch a URL names', async () => {
    const h = harness();
    await h.engine.installFromRepository('https://github.com/bv/Quest/tree/main', {}, h.context());
    expect(h.fake.read(`${ADDONS}/Quest/Quest.lua`)).toBe('-- quest');
  });

  it('reports folders that exist already instead of replacing them, unless asked to replace', async () => {
    const h = harness();
    h.fake.layout(ADDONS, { 'quest/quest.toc': toc('Mine'), 'quest/mine.lua': 'mine' });
    const conflicts: unknown[] = [];
    const result = await h.engine.installFromRepository('https://github.com/bv/Quest', {}, h.context({ onConflict: (c) => conflicts.push(c) }));
    expect(result).toEqual({ status: 'conflict', folders: ['quest'] });
    expect(conflicts).toEqual([{ folders: ['quest'], url: 'https://github.com/bv/Quest' }]);
    expect(h.fake.read(`${ADDONS}/quest/mine.lua`)).toBe('mine');
    await expect(h.engine.installFromRepository('https://github.com/bv/Quest', {}, h.context())).rejects.toThrow(
      'Folder conflict detected: quest',
    );
    await h.engine.installFromRepository('https://github.com/bv/Quest', { replaceExistingFolders: true }, h.context());
    expect(h.fake.node(`${ADDONS}/quest`)).toBeUndefined();
    expect(h.fake.read(`${ADDONS}/Quest/Quest.lua`)).toBe('-- wotlk');
  });

  it('updates an import at its recorded ref and offers no update once it is current', async () => {
    const h = harness();
    await h.engine.installFromRepository('https://github.com/bv/Quest/tree/main', {}, h.context());
    const repo = h.fake.repos.get('bv/quest');
    if (repo?.branches.main) repo.branches.main = { sha: 'ccccccc000', files: quest.map((e) => (e.name === 'Quest.lua' ? { ...e, data: '-- v2' } : e)) };
    await h.clock.advance(300_000);
    const ctx = h.context();
    const before = await ctx.refresh?.();
    expect(before?.Quest).toMatchObject({ repoNeedsUpdate: true, localGitRef: 'main' });
    expect(h.engine.dueForUpdate(before ?? {}).map((e) => e.title)).toEqual(['Quest']);
    expect(await h.engine.updateFromRepository(before!.Quest!, ctx)).toBe(true);
    expect(h.fake.read(`${ADDONS}/Quest/Quest.lua`)).toBe('-- v2');
    expect(parseMetadata(h.fake.read(`${ADDONS}/Quest_Config/Quest_Config.brimvale`) ?? '').gitFingerprint).toBe('ccccccc');
    expect(h.toasts.at(-1)?.message).toBe('Addon updated successfully!');
    await h.clock.advance(300_000);
    expect((await ctx.refresh?.())?.Quest?.repoNeedsUpdate).toBe(false);
  });

  it.each([
    ['a repository without addon folders', [{ name: 'docs/' }, { name: 'docs/index.md', data: 'x' }], 'No addon folders found in repository.'],
    ['an empty repository archive', [], 'No addon folders found in repository.'],
  ])('fails clearly for %s, leaving AddOns alone', async (_name, files, message) => {
    const h = createHarness([]);
    h.fake.addRepo('bv', 'Empty', { defaultBranch: 'main', branches: { main: { sha: 'ddddddd000', files } } });
    await expect(h.engine.installFromRepository('https://github.com/bv/Empty', {}, h.context())).rejects.toThrow(message);
    expect(h.fake.children(ADDONS)).toEqual([]);
  });

  it('matches an import to the catalogue addon of the same repository', async () => {
    const listed = addon({ id: 70, title: 'Quest (catalogue)', folders: [['Quest', '1']], website_link: 'https://github.com/BV/quest' });
    const h = harness();
    h.catalog.push(listed);
    await h.engine.installFromRepository('https://github.com/bv/Quest', {}, h.context());
    const entries = await h.context().refresh?.();
    expect(entries?.Quest).toMatchObject({ repoImport: true, catalogMatched: true, catalog_id: 70, featured_image: listed.featured_image });
  });
});
