// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import type { Paged, WpPost } from '@/lib/webService';
import { NewsCache, newsCacheKey, NEWS_CACHE_MAX, NEWS_CACHE_TTL_MS } from './newsCache';
import { toNewsItem, totalPagesFor } from './newsItems';
import { createNewsService, limiter, type NewsPage } from './newsService';

function memoryStorage() {
  const data = new Map<string, string>();
  return { data, getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v) };
}

const post = (id: number, extra: Partial<WpPost> = {}): WpPost => ({
  id,
  link: `https://web.example/news/${id}/`,
  date: '2025-03-04T10:00:00',
  title: { rendered: `Post ${id}` },
  excerpt: { rendered: `<p>Excerpt ${id}</p>` },
  categories: [3],
  ...extra,
});

describe('news items', () => {
  it('reads a post: text from HTML, a US date label, the best image size', () => {
    const item = toNewsItem(
      post(7, {
        title: { rendered: 'Patch&nbsp;3.3.5 &amp; more <script>alert(1)</script>' },
        excerpt: { rendered: '<p>First&#8230;</p>\n<p>  second   line</p><img src=x onerror="alert(2)">' },
        _embedded: { 'wp:featuredmedia': [{ source_url: 'https://web.example/full.jpg', media_details: { sizes: { large: { source_url: 'https://web.example/large.jpg' } } } }] },
      }),
      1,
    );
    expect(item).toEqual({
      id: 7,
      title: 'Patch 3.3.5 & more',
      excerpt: 'First… second line',
      date: '2025-03-04T10:00:00',
      dateLabel: 'Mar 4, 2025',
      link: 'https://web.example/news/7/',
      imageUrl: 'https://web.example/large.jpg',
      categories: [3],
    });
  });

  it.each([
    ['without id', { id: undefined }],
    ['without link', { link: '' }],
    ['in the excluded category', { categories: [3, 1] }],
  ])('drops a post %s', (_name, extra) => {
    expect(toNewsItem(post(1, extra as Partial<WpPost>), 1)).toBeNull();
  });

  it.each([
    [3, 1, 12, 3],
    [0, 1, 8, 1],
    [0, 2, 12, 3],
    [0, 4, 0, 4],
  ])('header %i, page %i with %i posts -> %i pages', (header, page, received, expected) => {
    expect(totalPagesFor(header, page, received)).toBe(expected);
  });
});

describe('news cache', () => {
  const key = newsCacheKey(2, 12, 1);

  it('keys pages by number, size and excluded category', () => {
    expect(key).toBe('page:2:12:ex1');
  });

  it('keeps a page for 10 minutes, also for a new page instance on the same session storage', () => {
    let now = 1_000_000;
    const storage = memoryStorage();
    new NewsCache<string>('k', storage, () => now).set(key, 'page two');
    now += NEWS_CACHE_TTL_MS - 1;
    expect(new NewsCache<string>('k', storage, () => now).get(key)).toBe('page two');
    now += 1;
    expect(new NewsCache<string>('k', storage, () => now).get(key)).toBeUndefined();
  });

  it('holds at most 12 pages and drops the ones expiring first', () => {
    let now = 0;
    const cache = new NewsCache<number>('k', memoryStorage(), () => now);
    for (let page = 1; page <= NEWS_CACHE_MAX + 2; page += 1) {
      now += 10;
      cache.set(newsCacheKey(page, 12, 1), page);
    }
    expect(cache.get(newsCacheKey(1, 12, 1))).toBeUndefined();
    expect(cache.get(newsCacheKey(2, 12, 1))).toBeUndefined();
    expect(cache.get(newsCacheKey(3, 12, 1))).toBe(3);
    expect(cache.get(newsCacheKey(14, 12, 1))).toBe(14);
  });
});

describe('news service', () => {
  function service(pages: Record<number, Paged<WpPost>>, articles: Record<string, string> = {}) {
    const calls = { posts: [] as [number, number][], articles: [] as string[], categories: 0 };
    const news = createNewsService({
      uncategorizedId: async () => {
        calls.categories += 1;
        throw new Error('categories unavailable');
      },
      posts: async (page, excluded) => {
        calls.posts.push([page, excluded]);
        return pages[page] ?? { items: [], total: 0, totalPages: 0 };
      },
      articlePage: async (url) => {
        calls.articles.push(url);
        return articles[url] ?? '';
      },
      cache: new NewsCache<NewsPage>('k', memoryStorage()),
    });
    return { news, calls };
  }

  it('ends after a short first page without a total header, and shares identical requests', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { news, calls } = service({ 1: { items: Array.from({ length: 8 }, (_, i) => post(i + 1)), total: 0, totalPages: 0 } });
    const [a, b] = await Promise.all([news.loadPage(1), news.loadPage(1)]);
    expect(a).toBe(b);
    expect(a.items).toHaveLength(8);
    expect(a.totalPages).toBe(1);
    // The failed category look-up excludes category 1, once.
    expect(calls.posts).toEqual([[1, 1]]);
    expect(await news.loadPage(1)).toBe(a);
    expect(calls.categories).toBe(1);
  });

  it('finds a missing image on the article page, once per post', async () => {
    const link = 'https://web.example/news/5/';
    const { news, calls } = service({}, { [link]: '<html><head><meta property="og:image" content="/img/5.jpg"></head></html>' });
    const item = toNewsItem(post(5), 1);
    if (!item) throw new Error('no item');
    expect(await news.articleImage(item)).toBe('https://web.example/img/5.jpg');
    expect(await news.articleImage(item)).toBe('https://web.example/img/5.jpg');
    const other = toNewsItem(post(6), 1);
    if (!other) throw new Error('no item');
    expect(await news.articleImage(other)).toBe('');
    expect(await news.articleImage(other)).toBe('');
    expect(calls.articles).toEqual([link, 'https://web.example/news/6/']);
  });

  it('runs at most three look-ups at a time', async () => {
    const run = limiter(3);
    let active = 0;
    let most = 0;
    const task = () =>
      run(async () => {
        active += 1;
        most = Math.max(most, active);
        await new Promise((resolve) => setTimeout(resolve, 1));
        active -= 1;
      });
    await Promise.all(Array.from({ length: 8 }, task));
    expect(most).toBe(3);
  });
});
