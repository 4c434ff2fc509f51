import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { useInfiniteScroll } from '@/components/browse/useInfiniteScroll';
import { Spinner } from '@/components/Spinner';
import { searchNested } from '@/lib/webService';
import { isCancellation } from '../detection/catalog';
import type { CatalogAddon } from '../model';
import type { AddonsSession } from '../hooks/addonsSession';
import { installRecord } from '../hooks/useAddonActions';
import { AddonCard } from './AddonCard';
import { Picture } from './AddonImage';
import type { PageDialogs } from './AddonsTabs';
import {
  BROWSE_PAGE_SIZE,
  SORTS,
  effectiveSearch,
  localListing,
  matchesSearch,
  pageOf,
  searchVariants,
  serverOrder,
  usesServerListing,
  type BrowseSort,
} from './browseListing';
import {
  HIDE_INSTALLED_KEY,
  PAGINATION_EVENT,
  SEARCH_DEBOUNCE_MS,
  SEARCH_SPINNER_MS,
  VIEW_KEY,
  restoreSnapshot,
  saveSnapshot,
  snapshotKey,
  storedHideInstalled,
  storedPagination,
  storedView,
  write,
  type PaginationMode,
  type ViewMode,
} from './browseState';

/** The nearest ancestor that scrolls the list. */
function scrollerOf(element: HTMLElement | null): HTMLElement | null {
  for (let node = element?.parentElement ?? null; node; node = node.parentElement) {
    const style = getComputedStyle(node);
    if (/(auto|scroll)/.test(style.overflowY)) return node;
  }
  return (document.scrollingElement as HTMLElement | null) ?? null;
}

export const GLOBAL_SEARCH_EVENT = 'globalAddonsSearch';
export const BROWSE_SORT_EVENT = 'brimvaleBrowseSort';

interface Listing {
  addons: CatalogAddon[];
  page: number;
  totalPages: number;
}

/** Search results: the service's nested search merged with catalogue matches it did not return. */
async function searchResults(session: AddonsSession, text: string, categories: readonly (string | number)[], sort: BrowseSort, catalog: CatalogAddon[], signal: AbortSignal) {
  const { orderBy, order } = serverOrder(sort);
  const found = new Map<number, CatalogAddon>();
  for (const variant of searchVariants(text)) {
    try {
      const records = await searchNested<CatalogAddon>(
        { search: variant, per_page: BROWSE_PAGE_SIZE, categories: [...categories], expansion: session.expansion, orderby: orderBy, order },
        { signal },
      );
      for (const record of records) if (record && typeof record.id === 'number' && !found.has(record.id)) found.set(record.id, record);
    } catch (error) {
      if (isCancellation(error, signal)) throw error;
      console.warn('[Brimvale] Nested search failed:', error);
    }
  }
  const served = [...found.values()].filter((r) => matchesSearch(r, text));
  const ids = new Set(served.map((r) => r.id));
  return [...served, ...catalog.filter((r) => !ids.has(r.id) && matchesSearch(r, text))];
}

export function BrowseTab(props: { session: AddonsSession; dialogs: PageDialogs; searchQuery: string }) {
  const { t } = useTranslation();
  const { session, dialogs } = props;
  const key = snapshotKey(session.expansion, session.serverId);
  const [pagination, setPagination] = useState<PaginationMode>(storedPagination);
  const snapshot = useMemo(() => restoreSnapshot(key, pagination), [key, pagination]);
  const [view, setView] = useState<ViewMode>(storedView);
  const [hideInstalled, setHideInstalled] = useState(storedHideInstalled);
  const [typed, setTyped] = useState(snapshot?.search ?? props.searchQuery ?? '');
  const [search, setSearch] = useState(effectiveSearch(snapshot?.search ?? props.searchQuery ?? ''));
  const [categories, setCategories] = useState<string[]>(snapshot?.categories ?? []);
  const [sort, setSort] = useState<BrowseSort>(snapshot?.sort ?? 'installs');
  const [server, setServer] = useState(snapshot?.server ?? '');
  const [listing, setListing] = useState<Listing>(snapshot ? { addons: snapshot.addons, page: snapshot.page, totalPages: snapshot.totalPages } : { addons: [], page: 0, totalPages: 1 });
  const [loading, setLoading] = useState(false);
  const [spinner, setSpinner] = useState(false);
  const [pageInput, setPageInput] = useState('1');
  const installed = useStore(session.store, (s) => s.installed);
  const catalogCategories = useStore(session.store, (s) => s.categories);
  const servers = useStore(session.store, (s) => s.servers);
  const selectedServer = servers.find((s) => s.id === server);
  const serverAddonIds = selectedServer?.addonIds ?? null;
  const jobs = useStore(session.engine.registry.store, (s) => s.jobs);
  const listRef = useRef<HTMLDivElement>(null);
  const sentinel = useRef<HTMLDivElement>(null);
  const loadingRef = useRef(false);
  const abort = useRef<AbortController | null>(null);
  const searchPool = useRef<CatalogAddon[] | null>(null);
  const restored = useRef(Boolean(snapshot));
  const stateRef = useRef({ listing, typed, categories, sort, server, pagination, queryKey: '' });

  const installedIds = useMemo(() => new Set(Object.values(installed).filter((e) => !e.repoImport).map((e) => e.id)), [installed]);
  const queryKey = `${search}|${categories.join(',')}|${sort}|${selectedServer ? server : ''}|${hideInstalled}|${pagination}`;
  stateRef.current = { listing, typed, categories, sort, server, pagination, queryKey };

  const fullCatalog = useCallback(async (): Promise<CatalogAddon[]> => {
    const known = session.store.getState().catalog;
    if (known.length > 0) return known;
    const loaded = await session.engine.fetchFullCatalog(session.expansion);
    session.store.setState({ catalog: loaded });
    return loaded;
  }, [session]);

  /** One page of the current query: appended in infinite mode, replacing in pages mode. */
  const load = useCallback(
    async (page: number, replace: boolean) => {
      abort.current?.abort();
      const controller = new AbortController();
      abort.current = controller;
      loadingRef.current = true;
      setLoading(true);
      const spin = setTimeout(() => setSpinner(true), SEARCH_SPINNER_MS);
      try {
        let result: Listing;
        const query = { categories, sort, serverAddonIds, hideInstalled };
        if (search && serverAddonIds) {
          // With a server chosen the search stays in the catalogue, the server's addons first.
          const paged = pageOf(localListing(await fullCatalog(), { ...query, search }, installedIds), page);
          result = { addons: paged.items, page, totalPages: paged.totalPages };
        } else if (search) {
          if (page === 1 || !searchPool.current) {
            const ids = catalogCategories.filter((c) => categories.includes(c.label)).map((c) => c.value);
            searchPool.current = await searchResults(session, search, ids, sort, await fullCatalog(), controller.signal);
          }
          const pool = localListing(searchPool.current, { ...query, search: '' }, installedIds);
          const paged = pageOf(pool, page);
          result = { addons: paged.items, page, totalPages: paged.totalPages };
        } else if (usesServerListing(query)) {
          const { orderBy, order } = serverOrder(sort);
          const answer = await session.engine.fetchCatalogPage(session.expansion, page, '', [], BROWSE_PAGE_SIZE, orderBy, order, controller.signal);
          result = { addons: answer.data, page, totalPages: answer.totalPages };
        } else {
          const paged = pageOf(localListing(await fullCatalog(), { ...query, search: '' }, installedIds), page);
          result = { addons: paged.items, page, totalPages: paged.totalPages };
        }
        if (controller.signal.aborted) return;
        setListing((now) => {
          if (replace) return result;
          const seen = new Set(now.addons.map((a) => a.id));
          return { ...result, addons: [...now.addons, ...result.addons.filter((a) => !seen.has(a.id))] };
        });
        setPageInput(String(page));
      } catch (error) {
        if (isCancellation(error, controller.signal)) return;
        console.error('[Brimvale] Browse listing failed:', error);
        if (replace) setListing({ addons: [], page, totalPages: 1 });
      } finally {
        clearTimeout(spin);
        if (abort.current === controller) {
          loadingRef.current = false;
          setLoading(false);
          setSpinner(false);
        }
      }
    },
    // installedIds matters only for hide-installed, which is in the query key
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [session, search, categories, sort, serverAddonIds, hideInstalled, catalogCategories, fullCatalog],
  );

  // A new query starts at page 1 (a restored snapshot is shown as it was).
  useEffect(() => {
    if (restored.current && snapshot?.queryKey === queryKey) {
      restored.current = false;
      requestAnimationFrame(() => {
        const scroller = scrollerOf(listRef.current);
        if (scroller && snapshot) scroller.scrollTop = snapshot.scrollTop;
      });
      return;
    }
    restored.current = false;
    searchPool.current = null;
    void load(1, true);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [queryKey]);

  // Leaving keeps the listing for the next visit.
  useEffect(
    () => () => {
      const now = stateRef.current;
      saveSnapshot(key, {
        addons: now.listing.addons,
        page: now.listing.page,
        totalPages: now.listing.totalPages,
        search: now.typed,
        queryKey: now.queryKey,
        categories: now.categories,
        sort: now.sort,
        server: now.server,
        scrollTop: scrollerOf(listRef.current)?.scrollTop ?? 0,
        pagination: now.pagination,
      });
      abort.current?.abort();
    },
    [key],
  );

  // Typing: debounced; fewer than two characters clears the search.
  useEffect(() => {
    const timer = setTimeout(() => setSearch(effectiveSearch(typed)), SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [typed]);

  useEffect(() => {
    const onGlobal = (event: Event) => setTyped(String((event as CustomEvent<{ query?: string }>).detail?.query ?? ''));
    const onMode = () => setPagination(storedPagination());
    const onSort = (event: Event) => {
      const wanted = (event as CustomEvent<{ sort?: BrowseSort }>).detail?.sort;
      if (!wanted || !SORTS.includes(wanted)) return;
      setTyped('');
      setCategories([]);
      setServer('');
      setSort(wanted);
    };
    window.addEventListener(GLOBAL_SEARCH_EVENT, onGlobal);
    window.addEventListener(PAGINATION_EVENT, onMode);
    window.addEventListener(BROWSE_SORT_EVENT, onSort);
    return () => {
      window.removeEventListener(GLOBAL_SEARCH_EVENT, onGlobal);
      window.removeEventListener(PAGINATION_EVENT, onMode);
      window.removeEventListener(BROWSE_SORT_EVENT, onSort);
    };
  }, []);

  // Infinite mode: the next page when the end of the list comes within 1000 px of view.
  useInfiniteScroll({
    enabled: pagination === 'infinite',
    end: sentinel,
    hasMore: listing.page >= 1 && listing.page < listing.totalPages,
    busy: () => loadingRef.current,
    loadMore: () => void load(stateRef.current.listing.page + 1, false),
    items: listing,
  });

  const shown = useMemo(() => {
    if (search || !usesServerListing({ categories, sort, serverAddonIds, hideInstalled })) return listing.addons;
    // Server-side pages: addons needing an update first.
    const due = new Set(session.engine.dueForUpdate(installed).map((e) => e.id));
    return [...listing.addons].sort((a, b) => Number(due.has(b.id)) - Number(due.has(a.id)));
  }, [listing.addons, search, categories, sort, serverAddonIds, hideInstalled, installed, session]);

  const jobFor = (record: CatalogAddon) => Object.values(jobs).find((job) => String(job.addonId) === String(record.id));
  const goTo = (page: number) => {
    const target = Math.min(Math.max(1, page), listing.totalPages);
    void load(target, true);
    scrollerOf(listRef.current)?.scrollTo({ top: 0 });
  };

  return (
    <section className="addons-tab browse" data-testid="browse-addons" data-loading={loading ? 'true' : 'false'}>
      <div className="addons-toolbar">
        <div className="input-wrap">
          <i className="bi bi-search input-icon" aria-hidden="true" />
          <input className="input" data-testid="browse-search" placeholder={t('addonsPage.searchCatalog')} value={typed} onChange={(e) => setTyped(e.target.value)} />
          {spinner && search && <span className="input-spinner" data-testid="search-spinner"><Spinner /></span>}
        </div>
        <select className="input select" data-testid="browse-sort" value={sort} onChange={(e) => setSort(e.target.value as BrowseSort)} aria-label={t('addonsPage.sort.label')}>
          {SORTS.map((s) => <option key={s} value={s}>{t(`addonsPage.sort.${s}`)}</option>)}
        </select>
        <select className="input select" data-testid="browse-category" value={categories[0] ?? ''} aria-label={t('addonsPage.categories')}
          onChange={(e) => setCategories(e.target.value ? [e.target.value] : [])}>
          <option value="">{t('addonsPage.allCategories')}</option>
          {catalogCategories.map((c) => <option key={String(c.value)} value={c.label}>{c.label.replace(/&amp;/g, '&')}</option>)}
        </select>
        {servers.length > 0 && (
          <div className="server-filter">
            {selectedServer && <Picture src={selectedServer.image} className="server-filter-image" />}
            <select className="input select" data-testid="browse-server" value={selectedServer ? server : ''} aria-label={t('addonsPage.servers.label')}
              onChange={(e) => setServer(e.target.value)}>
              <option value="">{t('addonsPage.servers.all')}</option>
              {servers.map((s) => <option key={s.id} value={s.id}>{s.title || t('addonsPage.servers.unnamed', { id: s.id })}</option>)}
            </select>
          </div>
        )}
        <label className="check">
          <input type="checkbox" data-testid="hide-installed" checked={hideInstalled} onChange={(e) => {
            setHideInstalled(e.target.checked);
            write(HIDE_INSTALLED_KEY, String(e.target.checked));
          }} /> {t('addonsPage.hideInstalled')}
        </label>
        <span className="toolbar-spacer" />
        <div className="view-switch" role="group" aria-label={t('addonsPage.view.label')}>
          {(['default', 'simple', 'grid'] as ViewMode[]).map((mode) => (
            <button type="button" key={mode} className={`icon-button${view === mode ? ' active' : ''}`} data-testid={`view-${mode}`} title={t(`addonsPage.view.${mode}`)} aria-label={t(`addonsPage.view.${mode}`)}
              onClick={() => {
                setView(mode);
                write(VIEW_KEY, mode);
              }}>
              <i className={`bi ${mode === 'default' ? 'bi-view-stacked' : mode === 'simple' ? 'bi-list' : 'bi-grid-3x3-gap'}`} aria-hidden="true" />
            </button>
          ))}
        </div>
      </div>

      <div ref={listRef} className={`addon-list list-${view}`} data-testid="browse-list">
        {shown.map((record) => (
          <AddonCard key={record.id} record={record} view={view} installed={installedIds.has(record.id)} job={jobFor(record)}
            serverBadge={selectedServer?.addonIds.has(record.id) ? { title: selectedServer.title || t('addonsPage.servers.unnamed', { id: selectedServer.id }), image: selectedServer.image } : undefined}
            onInstall={() => void installRecord(session, record)} onOpen={() => dialogs.open({ kind: 'details', addon: record })}
            onMenu={(at) => dialogs.menu(record, at)} />
        ))}
      </div>
      {!loading && shown.length === 0 && (
        <div className="empty-list" data-testid="browse-empty">
          {search ? <p>{t('addonsPage.noResultsFor')} “{search}”</p> : <><p>{t('addonsPage.noAddons')}</p><p className="muted">{t('addonsPage.noAddonsHint')}</p></>}
        </div>
      )}
      <div ref={sentinel} className="list-end" />
      {loading && <Spinner />}
      {pagination === 'pages' && listing.totalPages > 1 && (
        <nav className="pager" data-testid="pager">
          <button type="button" className="icon-button" disabled={listing.page <= 1} onClick={() => goTo(listing.page - 1)} aria-label={t('addonsPage.pager.previous')}><i className="bi bi-chevron-left" aria-hidden="true" /></button>
          <input className="input pager-input" data-testid="pager-input" type="number" min={1} max={listing.totalPages} value={pageInput}
            onChange={(e) => setPageInput(e.target.value)} onKeyDown={(e) => e.key === 'Enter' && goTo(Number(pageInput) || 1)} />
          <span className="muted">/ {listing.totalPages}</span>
          <button type="button" className="icon-button" data-testid="pager-next" disabled={listing.page >= listing.totalPages} onClick={() => goTo(listing.page + 1)} aria-label={t('addonsPage.pager.next')}><i className="bi bi-chevron-right" aria-hidden="true" /></button>
        </nav>
      )}
      <button type="button" className="button button-ghost back-to-top" data-testid="back-to-top" onClick={() => scrollerOf(listRef.current)?.scrollTo({ top: 0, behavior: 'smooth' })}>
        <i className="bi bi-arrow-up" aria-hidden="true" /> {t('addonsPage.backToTop')}
      </button>
    </section>
  );
}
