import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import type { CatalogAddon } from '../model';
import type { AddonsSession } from '../hooks/addonsSession';
import { installRecord } from '../hooks/useAddonActions';
import { AddonCard } from './AddonCard';
import type { PageDialogs } from './AddonsTabs';
import { BROWSE_SORT_EVENT } from './BrowseTab';
import { serverOrder, type BrowseSort } from './browseListing';

export const RAIL_SIZE = 20;
export const RAIL_MAX_PAGES = 5;
export const RAIL_SCROLL_PX = 240;

const RAILS: { sort: BrowseSort; label: string }[] = [
  { sort: 'recently_added', label: 'addonsPage.discover.latest' },
  { sort: 'installs', label: 'addonsPage.discover.popular' },
  { sort: 'recently_updated', label: 'addonsPage.discover.updated' },
];

const kept = new Map<string, CatalogAddon[]>();

/** Pages of 20 until 20 addons that are not installed, at most five pages. */
async function railAddons(session: AddonsSession, sort: BrowseSort, installedIds: Set<number>): Promise<CatalogAddon[]> {
  const key = `${session.expansion}|${sort}`;
  const known = kept.get(key);
  if (known) return known;
  const { orderBy, order } = serverOrder(sort);
  const out: CatalogAddon[] = [];
  for (let page = 1; page <= RAIL_MAX_PAGES && out.length < RAIL_SIZE; page += 1) {
    const answer = await session.engine.fetchCatalogPage(session.expansion, page, '', [], RAIL_SIZE, orderBy, order);
    out.push(...answer.data.filter((r) => !installedIds.has(r.id)));
    if (page >= answer.totalPages) break;
  }
  const result = out.slice(0, RAIL_SIZE);
  kept.set(key, result);
  return result;
}

function Rail(props: { session: AddonsSession; dialogs: PageDialogs; sort: BrowseSort; label: string; onViewAll: () => void }) {
  const { t } = useTranslation();
  const [addons, setAddons] = useState<CatalogAddon[]>([]);
  const scroller = useRef<HTMLDivElement>(null);
  const installed = useStore(props.session.store, (s) => s.installed);
  const scanned = useStore(props.session.store, (s) => s.scanned);
  const jobs = useStore(props.session.engine.registry.store, (s) => s.jobs);
  const installedIds = new Set(Object.values(installed).map((e) => e.id));
  useEffect(() => {
    if (!scanned) return;
    let live = true;
    railAddons(props.session, props.sort, new Set(Object.values(props.session.store.getState().installed).map((e) => e.id)))
      .then((list) => live && setAddons(list))
      .catch((error: unknown) => console.error('[Brimvale] Discover rail failed:', error));
    return () => {
      live = false;
    };
  }, [props.session, props.sort, scanned]);
  return (
    <section className="rail" data-testid={`rail-${props.sort}`}>
      <header className="rail-header">
        <h2>{t(props.label)}</h2>
        <span className="toolbar-spacer" />
        <button type="button" className="icon-button" aria-label={t('addonsPage.pager.previous')} onClick={() => scroller.current?.scrollBy({ left: -RAIL_SCROLL_PX, behavior: 'smooth' })}><i className="bi bi-chevron-left" aria-hidden="true" /></button>
        <button type="button" className="icon-button" aria-label={t('addonsPage.pager.next')} onClick={() => scroller.current?.scrollBy({ left: RAIL_SCROLL_PX, behavior: 'smooth' })}><i className="bi bi-chevron-right" aria-hidden="true" /></button>
        <button type="button" className="button button-ghost button-small" data-testid="rail-view-all" onClick={props.onViewAll}>{t('addonsPage.discover.viewAll')}</button>
      </header>
      <div className="rail-track" ref={scroller}>
        {addons.map((record) => (
          <AddonCard key={record.id} record={record} view="grid" installed={installedIds.has(record.id)}
            job={Object.values(jobs).find((j) => String(j.addonId) === String(record.id))}
            onInstall={() => void installRecord(props.session, record)} onOpen={() => props.dialogs.open({ kind: 'details', addon: record })}
            onMenu={(at) => props.dialogs.menu(record, at)} />
        ))}
      </div>
    </section>
  );
}

export function DiscoverTab(props: { session: AddonsSession; dialogs: PageDialogs }) {
  const viewAll = (sort: BrowseSort) => {
    // The server page owns the tabs: its Browse tab trigger switches, then Browse takes the sorting.
    document.querySelector<HTMLElement>('[data-testid="tab-browseAddons"]')?.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    setTimeout(() => window.dispatchEvent(new CustomEvent(BROWSE_SORT_EVENT, { detail: { sort } })), 0);
  };
  return (
    <section className="addons-tab discover" data-testid="discover">
      {RAILS.map((rail) => <Rail key={rail.sort} session={props.session} dialogs={props.dialogs} sort={rail.sort} label={rail.label} onViewAll={() => viewAll(rail.sort)} />)}
    </section>
  );
}
