// The page's news service, on the web service and the session storage.
import { NEWS_CACHE_KEY } from '@/lib/config';
import { articlePage, newsPosts, uncategorizedCategoryId } from '@/lib/webService';
import { NewsCache } from './newsCache';
import { createNewsService, type NewsPage, type NewsService } from './newsService';

let service: NewsService | null = null;

function sessionStore(): Storage | null {
  try {
    return window.sessionStorage;
  } catch {
    return null;
  }
}

export function newsService(): NewsService {
  service ??= createNewsService({
    uncategorizedId: () => uncategorizedCategoryId(),
    posts: (page, excluded) => newsPosts(page, excluded),
    articlePage: (url, timeoutMs) => articlePage(url, timeoutMs),
    cache: new NewsCache<NewsPage>(NEWS_CACHE_KEY, sessionStore()),
  });
  return service;
}
