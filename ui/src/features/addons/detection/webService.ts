// What the addon engine needs from the web service, as a narrow interface the engine is
// given: catalogue pages, single records, the download/uninstall counters and media
// addresses. `createHttpAddonWebService` implements it over the page's HTTP client; the
// shared web-service client can stand behind the same interface later.
import type { AxiosInstance } from 'axios';
import type { CatalogAddon } from '../model';

export interface CatalogPageQuery {
  page: number;
  perPage: number;
  search: string;
  categories: readonly number[];
  orderBy: string;
  order: string;
}

export interface CatalogPageAnswer {
  records: CatalogAddon[];
  /** `x-wp-total`, null when absent. */
  total: number | null;
  /** `x-wp-totalpages`, null when absent. */
  totalPages: number | null;
}

export interface AddonWebService {
  fetchAddonsPage(expansion: string, query: CatalogPageQuery, signal?: AbortSignal): Promise<CatalogPageAnswer>;
  /** One record; null when the service answers 404. Other failures reject. */
  fetchAddon(expansion: string, id: number): Promise<CatalogAddon | null>;
  /** The download and uninstall counters; fire and forget (failures are the caller's to ignore). */
  reportAddonEvent(action: 'increment_addon_download' | 'increment_addon_uninstall', addonId: number, postType: string): Promise<void>;
  /** The address of a media item, for records that carry only `featured_media`. */
  mediaUrl(mediaId: number): string | undefined;
}

function headerNumber(headers: Record<string, unknown>, name: string): number | null {
  const raw = headers[name];
  const value = Number(Array.isArray(raw) ? raw[0] : raw);
  return Number.isFinite(value) && String(raw ?? '').trim() !== '' ? value : null;
}

function statusOf(error: unknown): number | undefined {
  return (error as { response?: { status?: number } })?.response?.status;
}

export interface HttpWebServiceDeps {
  http: Pick<AxiosInstance, 'get' | 'post'>;
  baseUrl: () => Promise<string>;
  knownBaseUrl: () => string | undefined;
}

export function createHttpAddonWebService(deps: HttpWebServiceDeps): AddonWebService {
  return {
    async fetchAddonsPage(expansion, query, signal) {
      const params: Record<string, string | number> = {
        search: query.search,
        page: query.page,
        per_page: query.perPage,
        orderby: query.orderBy,
        order: query.order,
      };
      if (query.categories.length > 0) params.addon_category = query.categories.join(',');
      const base = await deps.baseUrl();
      const response = await deps.http.get(`${base}/wp-json/wp/v2/${encodeURIComponent(expansion)}-addons`, {
        params,
        signal,
      });
      const headers = Object.fromEntries(
        Object.entries((response.headers ?? {}) as Record<string, unknown>).map(([k, v]) => [k.toLowerCase(), v]),
      );
      return {
        records: Array.isArray(response.data) ? (response.data as CatalogAddon[]) : [],
        total: headerNumber(headers, 'x-wp-total'),
        totalPages: headerNumber(headers, 'x-wp-totalpages'),
      };
    },

    async fetchAddon(expansion, id) {
      const base = await deps.baseUrl();
      try {
        const response = await deps.http.get(`${base}/wp-json/wp/v2/${encodeURIComponent(expansion)}-addons/${id}`);
        const record = response.data as CatalogAddon | undefined;
        return record && typeof record === 'object' && typeof record.id === 'number' ? record : null;
      } catch (error) {
        if (statusOf(error) === 404) return null;
        throw error;
      }
    },

    async reportAddonEvent(action, addonId, postType) {
      const base = await deps.baseUrl();
      const form = new URLSearchParams({ action, addon_id: String(addonId), post_type: postType });
      await deps.http.post(`${base}/wp-admin/admin-ajax.php`, form);
    },

    mediaUrl(mediaId) {
      const base = deps.knownBaseUrl();
      return base ? `${base}/wp-json/wp/v2/media/${mediaId}` : undefined;
    },
  };
}
