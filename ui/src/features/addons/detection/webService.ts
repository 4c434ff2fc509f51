// What the addon engine needs from the web service, as a narrow interface the engine is
// given: catalogue pages, single records, the download/uninstall counters and media
// addresses. `createAddonWebService` implements it over the page's shared web-service client.
import { bumpCounter, getAddon, listAddons } from '@/lib/webService';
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

function statusOf(error: unknown): number | undefined {
  return (error as { response?: { status?: number } })?.response?.status;
}

/** The engine's view of the shared web-service client (`@/lib/webService`). */
export function createAddonWebService(deps: { knownBaseUrl: () => string | undefined }): AddonWebService {
  return {
    async fetchAddonsPage(expansion, query, signal) {
      const page = await listAddons<CatalogAddon>(
        expansion,
        {
          search: query.search,
          page: query.page,
          per_page: query.perPage,
          orderby: query.orderBy,
          order: query.order,
          addon_category: query.categories.length > 0 ? query.categories.join(',') : undefined,
        },
        { signal },
      );
      return { records: page.items, total: page.total || null, totalPages: page.totalPages || null };
    },

    async fetchAddon(expansion, id) {
      try {
        const record = await getAddon<CatalogAddon | undefined>(expansion, id);
        return record && typeof record === 'object' && typeof record.id === 'number' ? record : null;
      } catch (error) {
        if (statusOf(error) === 404) return null;
        throw error;
      }
    },

    async reportAddonEvent(action, addonId, postType) {
      bumpCounter(action, addonId, postType);
    },

    mediaUrl(mediaId) {
      const base = deps.knownBaseUrl();
      return base ? `${base}/wp-json/wp/v2/media/${mediaId}` : undefined;
    },
  };
}
