import { useEffect, useMemo, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { Spinner } from '@/components/Spinner';
import type { ClassicPlace } from './classicEngine';
import { refreshInstalled, installedStore, type ClassicProviders } from './classicPage';
import { DEFAULT_SORT, PAGE_SIZE, SORT_OPTIONS } from './expansions';
import { ClassicDetailsDialog } from './ClassicDetailsDialog';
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

function AddonCard({ addon, providers, place, installed, onOpen }: { addon: CfAddon; providers: ClassicProviders; place: ClassicPlace; installed: boolean; onOpen: () => void }) {
  const { t } = useTranslation();
  const job = useJob(providers, place.gameDir, addon.id);
  const install = async () => {
    if (await providers.engine.install(addon, place)) await refreshInstalled(providers.engine, place, { checkUpdates: false });
  };
  return (
    <article className="classic-card" data-testid="classic-card" data-addon-id={addon.id}>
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

export function BrowseClassic({ providers, place, searchQuery }: { providers: ClassicProviders; place: ClassicPlace; searchQuery: string }) {
  const { t } = useTranslation();
  const [sort, setSort] = useState(DEFAULT_SORT);
  const [categories, setCategories] = useState<number[]>([]);
  const [page, setPage] = useState(1);
  const [tree, setTree] = useState<CategoryTree | null>(null);
  const [result, setResult] = useState<{ addons: CfAddon[]; totalCount: number } | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [details, setDetails] = useState<CfAddon | null>(null);
  const search = useDebounced(searchQuery.trim(), SEARCH_DEBOUNCE_MS);
  const entries = useStore(installedStore(place.gameDir), (s) => s.entries);
  const installedIds = useMemo(() => new Set(entries.map((e) => e.id)), [entries]);
  const queryKey = `${place.expansion}|${sort}|${[...categories].sort((a, b) => a - b).join(',')}|${search}`;
  const lastKey = useRef(queryKey);

  useEffect(() => {
    loadCategories(providers.service).then(setTree, (e: unknown) => {
      console.error('[Classic] Categories failed:', e);
      setError(t('classic.browse.categoriesFailed'));
    });
  }, [providers.service, t]);

  useEffect(() => {
    // A new query starts again at page 1.
    const changed = lastKey.current !== queryKey;
    lastKey.current = queryKey;
    if (changed && page !== 1) {
      setPage(1);
      return;
    }
    let current = true;
    // The previous results stay on screen until the new ones arrive: cards do not flash, and
    // a card whose addon is in both lists keeps its buttons.
    setLoading(true);
    setError(null);
    searchMerged(providers.service, { expansion: place.expansion, searchFilter: search, sortField: sort, page, categories }).then(
      (answer) => {
        if (!current) return;
        setResult(answer);
        setLoading(false);
      },
      (e: unknown) => {
        if (!current) return;
        setLoading(false);
        setResult({ addons: [], totalCount: 0 });
        setError(`${t('classic.browse.fetchFailed')}${(e as Error)?.message ?? String(e)}`);
      },
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the query key stands for its parts
  }, [queryKey, page, providers.service]);

  const pages = Math.max(1, Math.ceil((result?.totalCount ?? 0) / PAGE_SIZE));
  return (
    <div className="classic-browse" data-testid="classic-browse">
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
        {result && !loading && <span className="muted small" data-testid="classic-total">{t('classic.browse.results', { count: result.totalCount })}</span>}
      </div>
      {error && <p className="form-error" data-testid="classic-browse-error">{error}</p>}
      {!result ? (
        <div className="spinner-wrap"><Spinner /></div>
      ) : result.addons.length === 0 ? (
        <div className="empty-state" data-testid="classic-browse-empty">
          <i className="bi bi-search" aria-hidden="true" />
          <p>{t('classic.browse.empty')}</p>
        </div>
      ) : (
        <div className={`classic-grid${loading ? ' loading' : ''}`} aria-busy={loading}>
          {result.addons.map((addon) => (
            <AddonCard key={addon.id} addon={addon} providers={providers} place={place} installed={installedIds.has(addon.id)} onOpen={() => setDetails(addon)} />
          ))}
        </div>
      )}
      {pages > 1 && (
        <nav className="classic-pages" data-testid="classic-pages">
          <button type="button" className="button button-ghost" disabled={page <= 1} onClick={() => setPage(page - 1)} data-testid="classic-prev">
            <i className="bi bi-chevron-left" aria-hidden="true" />
          </button>
          <span>{t('classic.browse.page', { page, pages })}</span>
          <button type="button" className="button button-ghost" disabled={page >= pages} onClick={() => setPage(page + 1)} data-testid="classic-next">
            <i className="bi bi-chevron-right" aria-hidden="true" />
          </button>
        </nav>
      )}
      {details && <ClassicDetailsDialog addon={details} providers={providers} onClose={() => setDetails(null)} />}
    </div>
  );
}
