// Loads news pages: the "uncategorized" category is looked up once and left out, pages come
// from the cache when fresh, identical requests in flight are shared, and posts without a
// featured image get the og:image of their article page (at most 3 look-ups at a time,
// remembered per post, empty results included).
import { ogImage } from '@/lib/html';
import { NEWS_PER_PAGE, type Paged, type WpPost } from '@/lib/webService';
import { newsCacheKey, type NewsCache } from './newsCache';
import { toNewsItem, totalPagesFor, type NewsItem } from './newsItems';

export const FALLBACK_EXCLUDED_CATEGORY = 1;
export const ARTICLE_TIMEOUT_MS = 12000;
export const ARTICLE_LOOKUPS_AT_ONCE = 3;

export interface NewsPage {
  page: number;
  items: NewsItem[];
  totalPages: number;
}

export interface NewsServiceDeps {
  uncategorizedId: () => Promise<number | undefined>;
  posts: (page: number, excludedCategory: number) => Promise<Paged<WpPost>>;
  articlePage: (url: string, timeoutMs: number) => Promise<string>;
  cache: NewsCache<NewsPage>;
}

/** Runs at most `limit` tasks at once, the rest in order of arrival. */
export function limiter(limit: number) {
  let active = 0;
  const waiting: (() => void)[] = [];
  const next = () => {
    active -= 1;
    waiting.shift()?.();
  };
  return async <T>(task: () => Promise<T>): Promise<T> => {
    if (active >= limit) await new Promise<void>((resolve) => waiting.push(resolve));
    active += 1;
    try {
      return await task();
    } finally {
      next();
    }
  };
}

export function createNewsService(deps: NewsServiceDeps) {
  let excluded: Promise<number> | null = null;
  const inFlight = new Map<string, Promise<NewsPage>>();
  const images = new Map<number, Promise<string>>();
  const limit = limiter(ARTICLE_LOOKUPS_AT_ONCE);

  const excludedCategory = (): Promise<number> => {
    excluded ??= deps
      .uncategorizedId()
      .then((id) => id ?? FALLBACK_EXCLUDED_CATEGORY)
      .catch((error: unknown) => {
        console.warn('[News] Could not look up the uncategorized category:', error);
        return FALLBACK_EXCLUDED_CATEGORY;
      });
    return excluded;
  };

  async function fetchPage(page: number, category: number): Promise<NewsPage> {
    const answer = await deps.posts(page, category);
    const items = answer.items.map((post) => toNewsItem(post, category)).filter((item): item is NewsItem => item !== null);
    return { page, items, totalPages: totalPagesFor(answer.totalPages, page, answer.items.length) };
  }

  async function loadPage(page: number): Promise<NewsPage> {
    const category = await excludedCategory();
    const key = newsCacheKey(page, NEWS_PER_PAGE, category);
    const cached = deps.cache.get(key);
    if (cached) return cached;
    let request = inFlight.get(key);
    if (!request) {
      request = fetchPage(page, category)
        .then((result) => {
          deps.cache.set(key, result);
          return result;
        })
        .finally(() => inFlight.delete(key));
      inFlight.set(key, request);
    }
    return request;
  }

  /** The item's image: its own, else its article page's og:image, else "". */
  function articleImage(item: NewsItem): Promise<string> {
    if (item.imageUrl) return Promise.resolve(item.imageUrl);
    let lookup = images.get(item.id);
    if (!lookup) {
      lookup = limit(() => deps.articlePage(item.link, ARTICLE_TIMEOUT_MS))
        .then((html) => ogImage(html, item.link) ?? '')
        .catch(() => '');
      images.set(item.id, lookup);
    }
    return lookup;
  }

  return { loadPage, articleImage };
}

export type NewsService = ReturnType<typeof createNewsService>;
