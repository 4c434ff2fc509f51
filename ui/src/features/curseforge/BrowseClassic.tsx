import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { HIDE_INSTALLED_KEY, PAGINATION_EVENT, storedHideInstalled, storedPagination, storedView, writePref, type PaginationMode, type ViewMode } from '@/components/browse/browsePrefs';
import { PageNav } from '@/components/browse/PageNav';
import { scrollerOf } from '@/components/browse/scroller';
import { useInfiniteScroll } from '@/components/browse/useInfiniteScroll';
import { ViewModeSwitch } from '@/components/browse/ViewModeSwitch';
import { Spinner } from '@/components/Spinner';
import type { ClassicPlace } from './classicEngine';
import { refreshInstalled, installedStore, type ClassicProviders } from './classicPage';
import { DEFAULT_SORT, PAGE_SIZE, SORT_OPTIONS } from './expansions';
import { ClassicDetailsDialog } from './ClassicDetailsDialog';
import { ClassicMenu, menuAt, type MenuTarget } from './ClassicMenu';
import { JobProgress, Logo, useJob } from './JobProgress';
import type { CategoryTree, CfAddon } from './model';
import type { CurseForgeService } from './service';

const SEARCH_DEBOUNCE_MS = 500;

let categoriesOnce: Promise<CategoryTree> | null = null;
function loadCategories(service: CurseForgeService): Promise<CategoryTree> {
  categoriesOnce ??= service.getCategories().catch((error: unknown) => {
    categoriesOnce = null;
    throw error;
  });
  return categoriesOnce;
}

/** One search per selected category, in parallel; results merged by id, the largest total kept. */
export async function searchMerged(
  service: CurseForgeService,
  options: { expansion: string; searchFilter: string; sortField: number; page: number; categories: number[] },
): Promise<{ addons: CfAddon[]; totalCount: number }> {
  const ids: (number | null)[] = options.categories.length ? options.categories : [null];
  const answers = await Promise.all(ids.map((categoryId) => service.searchAddons({ ...options, categoryId })));
  const seen = new Set<number>();
  const addons: CfAddon[] = [];
  for (const answer of answers) {
    for (const addon of answer.addons) {
      if (seen.has(addon.id)) continue;
      seen.add(addon.id);
      addons.push(addon);
    }
  }
  return { addons, totalCount: Math.max(0, ...answers.map((a) => a.totalCount)) };
}

function useDebounced<T>(value: T, ms: number): T {
  const [shown, setShown] = useState(value);
  useEffect(() => {
    const timer = setTimeout(() => setShown(value), ms);
    return () => clearTimeout(timer);
  }, [value, ms]);
  return shown;
}

function CategoryPicker({ tree, selected, onChange }: { tree: CategoryTree | null; selected: number[]; onChange: (ids: number[]) => void }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    // Closes on a press anywhere outside the picker.
    const outside = (event: MouseEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    window.addEventListener('mousedown', outside);
    return () => window.removeEventListener('mousedown', outside);
  }, [open]);
  const toggle = (id: number) => onChange(selected.includes(id) ? selected.filter((x) => x !== id) : [...selected, id]);
  const option = (value: number, label: string, child = false) => (
    <label key={value} className={`category-option${child ? ' child' : ''}`} data-testid={`classic-category-${value}`}>
      <input type="checkbox" checked={selected.includes(value)} onChange={() => toggle(value)} /> {label}
    </label>
  );
  return (
    <div className="category-picker" ref={root}>
      <button type="button" className="button button-ghost" data-testid="classic-categories" onClick={() => setOpen((v) => !v)} disabled={!tree}>
        <i className="bi bi-funnel" aria-hidden="true" /> {selected.length ? t('classic.browse.categoriesCount', { count: selected.length }) : t('classic.browse.allCategories')}
      </button>
      {open && tree && (
        <div className="category-panel" data-testid="classic-category-panel">
          {tree.parentCategories.map((parent) => (
            <div key={parent.value}>
              {option(parent.value, parent.label)}
              {(tree.childCategories[String(parent.value)] ?? []).map((child) => option(child.value, child.label, true))}
            </div>
          ))}
          {selected.length > 0 && (
            <button type="button" className="link-button" onClick={() => onChange([])}>
              {t('classic.browse.clearCategories')}
            </button>
          )}
        </div>
      )}
    </div>
  );
}

function AddonCard({ addon, providers, place, installed, onOpen, onMenu }: { addon: CfAddon; providers: ClassicProviders; place: ClassicPlace; installed: boolean; onOpen: () => void; onMenu: (event: React.MouseEvent) => void }) {
  const { t } = useTranslation();
  const job = useJob(providers, place.gameDir, addon.id);
  const install = async () => {
    if (await providers.engine.install(addon, place)) await refreshInstalled(providers.engine, place, { checkUpdates: false });
  };
  return (
    <article
      className="classic-card"
      data-testid="classic-card"
      data-addon-id={addon.id}
      onContextMenu={(e) => {
        e.preventDefault();
        onMenu(e);
      }}
    >
      <button type="button" className="classic-card-main" onClick={onOpen}>
        <Logo src={addon.logo?.thumbnailUrl || addon.logo?.url} />
        <span className="classic-card-text">
          <span className="classic-name" data-testid="classic-card-name">{addon.name}</span>
          <span className="muted small">{addon.authors?.[0]?.name ?? t('classic.details.unknownAuthor')}</span>
          <span className="classic-summary">{addon.summary}</span>
        </span>
      </button>
      <footer className="classic-card-footer">
        <span className="muted small">
          <i className="bi bi-download" aria-hidden="true" /> {Intl.NumberFormat().format(addon.downloadCount ?? 0)}
        </span>
        {job ? (
          <JobProgress job={job} />
        ) : installed ? (
          <span className="badge classic-installed-badge" data-testid="classic-card-installed">{t('classic.browse.installed')}</span>
        ) : (
          <button type="button" className="button" data-testid="classic-install" onClick={() => void install()}>
            <i className="bi bi-download" aria-hidden="true" /> {t('classic.actions.install')}
          </button>
        )}
      </footer>
    </article>
  );
}

interface Listing {
  addons: CfAddon[];
  page: number;
  totalCount: number;
}

/** Appends a page to the shown addons, leaving out those already shown. */
export function appendPage(shown: readonly CfAddon[], page: readonly CfAddon[]): CfAddon[] {
  const seen = new Set(shown.map((a) => a.id));
  return [...shown, ...page.filter((a) => !seen.has(a.id))];
}

/** What Browse showed when it was left, per expansion and game directory, for the page's lifetime. */
interface Snapshot {
  queryKey: string;
  pagination: PaginationMode;
  sort: number;
  categories: number[];
  listing: Listing;
  scrollTop: number;
}
const snapshots = new Map<string, Snapshot>();

export function BrowseClassic({ providers, place, searchQuery }: { providers: ClassicProviders; place: ClassicPlace; searchQuery: string }) {
  const { t } = useTranslation();
  const snapshotKey = `${place.expansion}|${place.gameDir.toLowerCase()}`;
  // Coming back shows what was left, when it was taken in the same paging mode.
  const [saved] = useState(() => {
    const found = snapshots.get(snapshotKey);
    return found && found.pagination === storedPagination() ? found : undefined;
  });
  const [sort, setSort] = useState(saved?.sort ?? DEFAULT_SORT);
  const [categories, setCategories] = useState<number[]>(saved?.categories ?? []);
  const [view, setView] = useState<ViewMode>(storedView);
  const [hideInstalled, setHideInstalled] = useState(storedHideInstalled);
  const [pagination, setPagination] = useState<PaginationMode>(storedPagination);
  const [tree, setTree] = useState<CategoryTree | null>(null);
  const [listing, setListing] = useState<Listing | null>(saved?.listing ?? null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(!saved);
  const [details, setDetails] = useState<CfAddon | null>(null);
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const [failed, setFailed] = useState(false);
  const search = useDebounced(searchQuery.trim(), SEARCH_DEBOUNCE_MS);
  const entries = useStore(installedStore(place.gameDir), (s) => s.entries);
  const installedIds = useMemo(() => new Set(entries.map((e) => e.id)), [entries]);
  const categoryKey = [...categories].sort((a, b) => a - b).join(',');
  const request = useRef(0);
  const busy = useRef(false);
  const listEnd = useRef<HTMLDivElement>(null);
  const top = useRef<HTMLDivElement>(null);
  const queryKey = `${place.expansion}|${sort}|${categoryKey}|${search}`;
  const restoring = useRef(Boolean(saved));
  const latest = useRef({ queryKey, pagination, sort, categories, listing, failed });
  latest.current = { queryKey, pagination, sort, categories, listing, failed };

  // Leaving keeps the listing and the scroll position for the next visit; a failed search is asked again.
  useEffect(
    () => () => {
      const { failed, ...now } = latest.current;
      if (now.listing && !failed) snapshots.set(snapshotKey, { ...now, listing: now.listing, scrollTop: scrollerOf(top.current)?.scrollTop ?? 0 });
      else snapshots.delete(snapshotKey);
    },
    [snapshotKey],
  );

  useEffect(() => {
    loadCategories(providers.service).then(setTree, (e: unknown) => {
      console.error('[Classic] Categories failed:', e);
      setError(t('classic.browse.categoriesFailed'));
    });
  }, [providers.service, t]);

  useEffect(() => {
    const onMode = () => setPagination(storedPagination());
    window.addEventListener(PAGINATION_EVENT, onMode);
    return () => window.removeEventListener(PAGINATION_EVENT, onMode);
  }, []);

  /** One page of the current query: appended in infinite mode, replacing otherwise. Only the latest request lands. */
  const load = useCallback(
    async (page: number, replace: boolean) => {
      const id = ++request.current;
      busy.current = true;
      // The previous results stay on screen until the new ones arrive: cards do not flash, and
      // a card whose addon is in both lists keeps its buttons.
      setLoading(true);
      setError(null);
      try {
        const answer = await searchMerged(providers.service, {
          expansion: place.expansion,
          searchFilter: search,
          sortField: sort,
          page,
          categories: categoryKey ? categoryKey.split(',').map(Number) : [],
        });
        if (id !== request.current) return;
        setFailed(false);
        setListing((now) => ({ addons: replace || !now ? answer.addons : appendPage(now.addons, answer.addons), page, totalCount: answer.totalCount }));
      } catch (e) {
        if (id !== request.current) return;
        setFailed(true);
        setListing({ addons: [], page, totalCount: 0 });
        setError(`${t('classic.browse.fetchFailed')}${(e as Error)?.message ?? String(e)}`);
      } finally {
        if (id === request.current) {
          busy.current = false;
          setLoading(false);
        }
      }
    },
    [providers.service, place.expansion, search, sort, categoryKey, t],
  );

  // A new query, or another paging mode, starts again at page 1; a restored listing of the same query stays.
  useEffect(() => {
    if (restoring.current) {
      restoring.current = false;
      if (saved && saved.queryKey === latest.current.queryKey && saved.pagination === latest.current.pagination) {
        requestAnimationFrame(() => {
          const scroller = scrollerOf(top.current);
          if (scroller) scroller.scrollTop = saved.scrollTop;
        });
        return;
      }
    }
    void load(1, true);
  }, [load, pagination, saved]);

  const totalPages = Math.max(1, Math.ceil((listing?.totalCount ?? 0) / PAGE_SIZE));
  useInfiniteScroll({
    enabled: pagination === 'infinite' && Boolean(listing) && !error,
    end: listEnd,
    hasMore: Boolean(listing && listing.page < totalPages),
    busy: () => busy.current,
    loadMore: () => listing && void load(listing.page + 1, false),
    items: listing,
  });

  const goTo = (page: number) => {
    void load(page, true);
    top.current?.scrollIntoView?.({ block: 'start' });
  };
  const shown = listing ? (hideInstalled ? listing.addons.filter((a) => !installedIds.has(a.id)) : listing.addons) : [];
  return (
    <div className="classic-browse" data-testid="classic-browse" ref={top}>
      <div className="classic-toolbar">
        <CategoryPicker tree={tree} selected={categories} onChange={setCategories} />
        <label className="classic-sort">
          <span className="muted small">{t('classic.browse.sortBy')}</span>
          <select className="input" data-testid="classic-sort" value={sort} onChange={(e) => setSort(Number(e.target.value))}>
            {SORT_OPTIONS.map((o) => (
              <option key={o.value} value={o.value}>
                {t(o.labelKey)}
              </option>
            ))}
          </select>
        </label>
        <label className="browse-check">
          <input
            type="checkbox"
            data-testid="hide-installed"
            checked={hideInstalled}
            onChange={(e) => {
              setHideInstalled(e.target.checked);
              writePref(HIDE_INSTALLED_KEY, String(e.target.checked));
            }}
          />{' '}
          {t('addonsPage.hideInstalled')}
        </label>
        {listing && !loading && <span className="muted small" data-testid="classic-total">{t('classic.browse.results', { count: listing.totalCount })}</span>}
        <span className="classic-toolbar-gap" />
        <ViewModeSwitch view={view} onChange={setView} />
      </div>
      {error && <p className="form-error" data-testid="classic-browse-error">{error}</p>}
      {!listing ? (
        <div className="spinner-wrap"><Spinner /></div>
      ) : shown.length === 0 && !loading ? (
        <div className="empty-state" data-testid="classic-browse-empty">
          <i className="bi bi-search" aria-hidden="true" />
          <p>{t('classic.browse.empty')}</p>
        </div>
      ) : (
        <div className={`classic-grid view-${view}${loading && pagination === 'pages' ? ' loading' : ''}`} data-testid="classic-list" aria-busy={loading}>
          {shown.map((addon) => (
            <AddonCard
              key={addon.id}
              addon={addon}
              providers={providers}
              place={place}
              installed={installedIds.has(addon.id)}
              onOpen={() => setDetails(addon)}
              onMenu={(event) => {
                event.stopPropagation();
                setMenu({ ...menuAt(event), addon, entry: entries.find((e) => e.id === addon.id) });
              }}
            />
          ))}
        </div>
      )}
      <div ref={listEnd} className="browse-list-end" />
      {listing && loading && pagination === 'infinite' && listing.page >= 1 && <div className="spinner-wrap"><Spinner /></div>}
      {pagination === 'pages' && listing && <PageNav page={listing.page} totalPages={totalPages} onGo={goTo} />}
      {shown.length > 0 && (
        <button type="button" className="button button-ghost classic-back-to-top" data-testid="back-to-top" onClick={() => top.current?.scrollIntoView?.({ block: 'start', behavior: 'smooth' })}>
          <i className="bi bi-arrow-up" aria-hidden="true" /> {t('addonsPage.backToTop')}
        </button>
      )}
      {menu && <ClassicMenu target={menu} providers={providers} place={place} onClose={closeMenu} onDetails={setDetails} />}
      {details && <ClassicDetailsDialog addon={details} providers={providers} place={place} onClose={() => setDetails(null)} />}
    </div>
  );
}
