// Catalogue access with the page-wide caches: pages (300 s), whole catalogues (300 s), ids the
// service answered 404 for (1800 s). Identical loads in flight are shared. Opening the addons
// page for a server, or switching expansion, empties that expansion's pages and catalogue.
import { mapLimit, realClock, type Clock } from '../concurrency';
import type { CatalogAddon } from '../model';
import type { AddonWebService, CatalogPageQuery } from './webService';

export const PAGE_TTL_MS = 300_000;
export const FULL_TTL_MS = 300_000;
export const MISSING_TTL_MS = 1_800_000;
export const FULL_PAGE_SIZE = 100;
export const FULL_PARALLEL_PAGES = 4;

export interface CatalogPage {
  data: CatalogAddon[];
  totalPages: number;
  totalCount: number;
}

interface Timed<T> {
  at: number;
  value: T;
}

export function isCancellation(error: unknown, signal?: AbortSignal): boolean {
  if (signal?.aborted) return true;
  const e = error as { name?: string; code?: string; __CANCEL__?: boolean } | undefined;
  return Boolean(e && (e.name === 'CanceledError' || e.name === 'AbortError' || e.code === 'ERR_CANCELED' || e.__CANCEL__));
}

export type CatalogAccess = ReturnType<typeof createCatalogAccess>;

export function createCatalogAccess(deps: { service: AddonWebService; clock?: Clock }) {
  const { service } = deps;
  const clock = deps.clock ?? realClock;
  const pages = new Map<string, Timed<CatalogPage>>();
  const pageLoads = new Map<string, Promise<CatalogPage>>();
  const full = new Map<string, Timed<CatalogAddon[]>>();
  const fullLoads = new Map<string, Promise<CatalogAddon[]>>();
  const missing = new Map<string, number>();
  // A clear makes loads that started before it unable to fill the caches afterwards.
  const generations = new Map<string, number>();

  let everything = 0;
  const generation = (expansion: string) => `${everything}:${generations.get(expansion) ?? 0}`;
  const fresh = <T>(entry: Timed<T> | undefined, ttl: number) => (entry && clock.now() - entry.at < ttl ? entry : undefined);

  function pageKey(expansion: string, q: CatalogPageQuery): string {
    return [expansion, q.page, q.search, q.categories.join(','), q.perPage, q.orderBy, q.order].join('|');
  }

  async function loadPage(expansion: string, query: CatalogPageQuery, signal?: AbortSignal): Promise<CatalogPage> {
    const answer = await service.fetchAddonsPage(expansion, query, signal);
    return {
      data: answer.records,
      totalPages: answer.totalPages && answer.totalPages > 0 ? answer.totalPages : 1,
      totalCount: answer.total ?? 0,
    };
  }

  async function fetchCatalogPage(
    expansion: string,
    page = 1,
    search = '',
    categoryIds: readonly number[] = [],
    perPage = 20,
    orderBy = 'installs',
    order = 'desc',
    signal?: AbortSignal,
  ): Promise<CatalogPage> {
    const query: CatalogPageQuery = { page, perPage, search, categories: categoryIds, orderBy, order };
    const key = pageKey(expansion, query);
    const cached = fresh(pages.get(key), PAGE_TTL_MS);
    if (cached) return cached.value;
    if (!signal) {
      const shared = pageLoads.get(key);
      if (shared) return shared;
    }
    const started = generation(expansion);
    const load = loadPage(expansion, query, signal)
      .then((value) => {
        if (generation(expansion) === started) pages.set(key, { at: clock.now(), value });
        return value;
      })
      .catch((error: unknown) => {
        if (!isCancellation(error, signal)) console.error(`Error fetching ${expansion} addons:`, error);
        throw error;
      });
    if (!signal) {
      pageLoads.set(key, load);
      const forget = () => {
        if (pageLoads.get(key) === load) pageLoads.delete(key);
      };
      load.then(forget, forget);
    }
    return load;
  }

  async function loadFull(expansion: string): Promise<CatalogAddon[]> {
    const first = await fetchCatalogPage(expansion, 1, '', [], FULL_PAGE_SIZE, 'installs', 'desc');
    const rest = Array.from({ length: Math.max(0, first.totalPages - 1) }, (_, i) => i + 2);
    const later = await mapLimit(rest, FULL_PARALLEL_PAGES, (page) =>
      fetchCatalogPage(expansion, page, '', [], FULL_PAGE_SIZE, 'installs', 'desc'),
    );
    return [first, ...later].flatMap((page) => page.data);
  }

  function fetchFullCatalog(expansion: string, force = false): Promise<CatalogAddon[]> {
    if (!force) {
      const cached = fresh(full.get(expansion), FULL_TTL_MS);
      if (cached) return Promise.resolve(cached.value);
      const shared = fullLoads.get(expansion);
      if (shared) return shared;
    } else {
      for (const key of [...pages.keys()]) if (key.startsWith(`${expansion}|`)) pages.delete(key);
    }
    const started = generation(expansion);
    const load = loadFull(expansion).then((records) => {
      if (generation(expansion) === started) full.set(expansion, { at: clock.now(), value: records });
      return records;
    });
    fullLoads.set(expansion, load);
    const forget = () => {
      if (fullLoads.get(expansion) === load) fullLoads.delete(expansion);
    };
    load.then(forget, forget);
    return load;
  }

  return {
    fetchCatalogPage,
    fetchFullCatalog,

    /** The whole catalogue if a fresh copy is cached. */
    cachedFullCatalog(expansion: string): CatalogAddon[] | undefined {
      return fresh(full.get(expansion), FULL_TTL_MS)?.value;
    },

    storeFullCatalog(expansion: string, records: CatalogAddon[]): void {
      if (records.length > 0) full.set(expansion, { at: clock.now(), value: records });
    },

    isKnownMissing(expansion: string, id: number): boolean {
      const at = missing.get(`${expansion}:${id}`);
      return at !== undefined && clock.now() - at < MISSING_TTL_MS;
    },

    /** One record; null when the service has no such addon (remembered for 30 minutes). */
    async fetchAddonById(expansion: string, id: number): Promise<CatalogAddon | null> {
      if (this.isKnownMissing(expansion, id)) return null;
      const record = await service.fetchAddon(expansion, id);
      if (record === null) missing.set(`${expansion}:${id}`, clock.now());
      return record;
    },

    /** Empties one expansion's pages and catalogue (not its 404 entries); without one, everything. */
    clear(expansion?: string): void {
      if (expansion === undefined) {
        everything += 1;
        pages.clear();
        pageLoads.clear();
        full.clear();
        fullLoads.clear();
        missing.clear();
        return;
      }
      generations.set(expansion, (generations.get(expansion) ?? 0) + 1);
      for (const key of [...pages.keys()]) if (key.startsWith(`${expansion}|`)) pages.delete(key);
      for (const key of [...pageLoads.keys()]) if (key.startsWith(`${expansion}|`)) pageLoads.delete(key);
      full.delete(expansion);
      fullLoads.delete(expansion);
    },
  };
}
