// Content endpoints: site settings, heartbeat, news categories and posts, changelog, media
// addresses and the health check of the connection monitor.
import { callApi, headerNumber, serviceUrl, WP_API, type CallOptions } from './client';
import { http } from '@/lib/httpClient';
import { knownBackendUrl } from '@/lib/webServiceBase';
import type { ChangelogRecord, HeartbeatBody, Paged, SiteSettings, WpPost } from './types';

export const NEWS_PER_PAGE = 12;
const CATEGORY_TIMEOUT_MS = 10000;
const POSTS_TIMEOUT_MS = 20000;
export const HEALTH_TIMEOUT_MS = 5000;
const NO_CACHE = { 'Cache-Control': 'no-cache', Pragma: 'no-cache' };

/** Fields of a post the news list reads. */
export const POST_FIELDS = ['id', 'date', 'link', 'title', 'excerpt', 'featured_media', 'categories', '_links', '_embedded'].join(',');

export async function siteSettings(options: CallOptions = {}): Promise<SiteSettings> {
  const response = await callApi<SiteSettings>('get', 'site-settings', options);
  return response.data && typeof response.data === 'object' ? response.data : {};
}

export async function sendHeartbeat(body: HeartbeatBody, options: CallOptions = {}): Promise<{ success?: boolean }> {
  const response = await callApi<{ success?: boolean }>('post', 'app/heartbeat', { ...options, data: body });
  return response.data ?? {};
}

/** The id of the "uncategorized" category, or undefined when the service has none. */
export async function uncategorizedCategoryId(options: CallOptions = {}): Promise<number | undefined> {
  const response = await callApi<{ id?: number }[]>('get', 'categories', {
    ...options,
    config: { timeout: CATEGORY_TIMEOUT_MS, params: { slug: 'uncategorized', per_page: '1', _fields: 'id,slug' } },
  });
  const first = Array.isArray(response.data) ? response.data[0] : undefined;
  return typeof first?.id === 'number' ? first.id : undefined;
}

export async function newsPosts(page: number, excludeCategory: number, options: CallOptions = {}): Promise<Paged<WpPost>> {
  const response = await callApi<WpPost[]>('get', 'posts', {
    ...options,
    config: {
      timeout: POSTS_TIMEOUT_MS,
      params: {
        page: String(page),
        per_page: String(NEWS_PER_PAGE),
        _embed: 'wp:featuredmedia',
        _fields: POST_FIELDS,
        status: 'publish',
        categories_exclude: String(excludeCategory),
      },
    },
  });
  return {
    items: Array.isArray(response.data) ? response.data : [],
    total: headerNumber(response, 'x-wp-total'),
    totalPages: headerNumber(response, 'x-wp-totalpages'),
  };
}

/** The changelog, never from a cache. Fails on a non-2xx answer or an answer that is not a list. */
export async function changelog(options: CallOptions = {}): Promise<ChangelogRecord[]> {
  const response = await callApi<unknown>('get', 'changelog', {
    ...options,
    config: { headers: NO_CACHE, params: { per_page: '20', orderby: 'date', order: 'desc' }, validateStatus: () => true },
  });
  if (response.status < 200 || response.status > 299) throw new Error(`Failed to load changelog (${response.status})`);
  if (!Array.isArray(response.data)) throw new Error('Invalid changelog response');
  return response.data as ChangelogRecord[];
}

/** A media item's address, used directly as an image address; undefined before the base address is known. */
export function mediaUrl(mediaId: number | string): string | undefined {
  const base = knownBackendUrl();
  return base ? `${base}${WP_API}/media/${encodeURIComponent(String(mediaId))}` : undefined;
}

/**
 * Whether the web service answers at all: any HTTP status counts. Marked so that the
 * connection monitor's own hook does not report its failures a second time.
 */
export async function checkServiceHealth(): Promise<void> {
  await http.get(await serviceUrl(`${WP_API}/`), {
    timeout: HEALTH_TIMEOUT_MS,
    headers: NO_CACHE,
    validateStatus: () => true,
    responseType: 'text',
    skipConnectionReport: true,
  });
}

/** An article page as text (for its og:image). */
export async function articlePage(url: string, timeoutMs: number, signal?: AbortSignal): Promise<string> {
  const response = await http.get<string>(url, {
    timeout: timeoutMs,
    responseType: 'text',
    headers: { Accept: 'text/html,application/xhtml+xml' },
    signal,
  });
  return typeof response.data === 'string' ? response.data : '';
}
