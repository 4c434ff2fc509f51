import { describe, expect, it, vi } from 'vitest';
import type { Paged, ServerPost } from '@/lib/webService';
import type { CatalogAddon } from '../model';
import { loadServerPosts, serverOptions, SERVER_PAGE_TRIES, SERVER_RETRY_MS } from './serverFilter';

const post = (id: number, realms: string[], linked: string, extra: Partial<ServerPost> = {}): ServerPost => ({
  id,
  title: { rendered: `Realm ${id}` },
  meta_box: { server_realms: realms.map((realm_expansion) => ({ realm_expansion })), server_linked_addons: linked },
  ...extra,
});

const paged = (items: ServerPost[], totalPages: number): Paged<ServerPost> => ({ items, total: 0, totalPages });

describe('loading the server posts', () => {
  it('reads every page the service announces', async () => {
    const pages = [paged([post(1, [], ''), post(2, [], '')], 2), paged([post(3, [], '')], 2)];
    const fetchPage = vi.fn(async (page: number) => pages[page - 1] as Paged<ServerPost>);
    const posts = await loadServerPosts(fetchPage, async () => undefined, 2);
    expect(posts.map((p) => p.id)).toEqual([1, 2, 3]);
    expect(fetchPage.mock.calls.map(([page]) => page)).toEqual([1, 2]);
  });

  it('without page headers stops at the first short page', async () => {
    const fetchPage = vi.fn(async (page: number) => paged(page === 1 ? [post(1, [], ''), post(2, [], '')] : [post(3, [], '')], 0));
    expect((await loadServerPosts(fetchPage, async () => undefined, 2)).map((p) => p.id)).toEqual([1, 2, 3]);
  });

  it('tries a page three times, a second apart, and keeps what came before a page that keeps failing', async () => {
    const waits: number[] = [];
    const fetchPage = vi.fn(async (page: number) => {
      if (page === 1) return paged([post(1, [], '')], 3);
      throw new Error('503');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const posts = await loadServerPosts(fetchPage, async (ms) => void waits.push(ms), 1);
    warn.mockRestore();
    expect(posts.map((p) => p.id)).toEqual([1]);
    expect(fetchPage).toHaveBeenCalledTimes(1 + SERVER_PAGE_TRIES);
    expect(waits).toEqual(Array(SERVER_PAGE_TRIES - 1).fill(SERVER_RETRY_MS));
  });

  it('a page that fails once and then answers is kept', async () => {
    let failed = false;
    const fetchPage = vi.fn(async () => {
      if (!failed) {
        failed = true;
        throw new Error('reset');
      }
      return paged([post(7, [], '')], 1);
    });
    expect((await loadServerPosts(fetchPage, async () => undefined, 20)).map((p) => p.id)).toEqual([7]);
  });
});

describe('the server filter options', () => {
  const catalog = [10, 11, 12].map((id) => ({ id, title: `A${id}`, custom_fields: {} }) as CatalogAddon);

  it.each([
    ['a realm of the expansion with a linked catalogue addon', post(1, ['tbc', 'wotlk'], '10'), 'wotlk', [10]],
    ['ids with blanks; ids outside the catalogue dropped', post(1, ['wotlk'], ' 11, 99 ,12,x'), 'wotlk', [11, 12]],
    ['"cataclysm" counts as cata', post(1, ['Cataclysm'], '10'), 'cata', [10]],
    ['another expansion only', post(1, ['tbc'], '10'), 'wotlk', null],
    ['no linked addon in the catalogue', post(1, ['wotlk'], '98,99'), 'wotlk', null],
    ['no realms at all', post(1, [], '10'), 'wotlk', null],
  ] as const)('%s', (_name, server, expansion, ids) => {
    const [option] = serverOptions([server], expansion, catalog);
    if (ids === null) expect(option).toBeUndefined();
    else expect([...(option?.addonIds ?? [])]).toEqual(ids);
  });

  it('shows the decoded title and the own picture, else the featured media, else the default', () => {
    const options = serverOptions(
      [
        post(1, ['wotlk'], '10', { title: { rendered: 'Frost &amp; <b>Fire</b>' }, s_image: 'https://img.test/own.png', _embedded: { 'wp:featuredmedia': [{ source_url: 'https://img.test/media.png' }] } }),
        post(2, ['wotlk'], '10', { title: { rendered: '' }, _embedded: { 'wp:featuredmedia': [{ source_url: 'https://img.test/media.png' }] } }),
        post(3, ['wotlk'], '10', { title: undefined }),
        post(3, ['wotlk'], '11'),
      ],
      'wotlk',
      catalog,
    );
    expect(options.map((o) => [o.id, o.title, o.image])).toEqual([
      ['1', 'Frost & Fire', 'https://img.test/own.png'],
      ['2', '', 'https://img.test/media.png'],
      ['3', '', 'public/default-image.jpg'],
    ]);
  });
});
