import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { Spinner } from '@/components/Spinner';
import { AddToGroupDialog, GroupChips, GroupsDialog } from '@/components/groups/GroupsDialog';
import { inGroupFilter, knownGroupFilter, removeFromGroup, type GroupsFile } from '@/components/groups/groupsFile';
import { showToastMessage } from '@/components/toasts/toastStore';
import { classicGroupKey, useClassicGroups } from './classicGroups';
import type { ClassicPlace } from './classicEngine';
import { installedStore, refreshInstalled, type ClassicProviders } from './classicPage';
import { ClassicCodesDialog } from './ClassicCodesDialog';
import { ClassicDetailsDialog } from './ClassicDetailsDialog';
import { ClassicMenu, detailsOf, menuAt, type MenuTarget } from './ClassicMenu';
import { JobProgress, Logo, useJob } from './JobProgress';
import type { CfAddon } from './model';
import type { InstalledClassic as Entry } from './tracking';

function Row({ entry, providers, place, groups, hasUpdate, queued, onMenu, onOpen }: { entry: Entry; providers: ClassicProviders; place: ClassicPlace; groups: GroupsFile; hasUpdate: boolean; queued: boolean; onMenu: (event: React.MouseEvent) => void; onOpen: () => void }) {
  const { t } = useTranslation();
  const job = useJob(providers, place.gameDir, entry.id);
  const store = installedStore(place.gameDir);
  const update = async () => {
    await providers.engine.update(entry, place, store.getState().updates[entry.id]);
    await refreshInstalled(providers.engine, place);
  };
  return (
    <li className="classic-row" data-testid="classic-installed-row" data-addon-id={entry.id} onContextMenu={(e) => { e.preventDefault(); onMenu(e); }}>
      <button type="button" className="classic-row-open" data-testid="classic-row-open" onClick={onOpen} aria-label={t('classic.actions.details')}>
        <Logo src={entry.featured_image} />
      </button>
      <div className="classic-row-text" onClick={onOpen}>
        <span className="classic-name" data-testid="classic-installed-title">{entry.title}</span>
        <span className="muted small">
          <span data-testid="classic-installed-version">{entry.localVersion}</span> · {entry.author}
          {entry.disableUpdates && <> · <i className="bi bi-pause-circle" aria-hidden="true" /> {t('classic.installed.updatesOff')}</>}
        </span>
        {entry.corrupted && (
          <span className="classic-warning small" data-testid="classic-missing">
            <i className="bi bi-exclamation-triangle" aria-hidden="true" /> {t('classic.installed.missingFolders', { folders: entry.missingFolders.join(', ') })}
          </span>
        )}
        <GroupChips groups={groups} addonKey={classicGroupKey(entry.id)} />
      </div>
      {job ? (
        <JobProgress job={job} />
      ) : queued ? (
        <span className="muted small" title={t('addonsPage.status.queuedTip')} data-testid="classic-queued">{t('addonsPage.status.queued')}</span>
      ) : hasUpdate ? (
        <button type="button" className="button" data-testid="classic-update" onClick={() => void update()}>
          <i className="bi bi-arrow-repeat" aria-hidden="true" /> {t('classic.actions.update')}
        </button>
      ) : (
        <span className="muted small" title={t('addonsPage.status.updatedTip')}>{t('classic.installed.upToDate')}</span>
      )}
      <button type="button" className="icon-button" aria-label={t('classic.actions.more')} data-testid="classic-row-menu" onClick={onMenu}>
        <i className="bi bi-three-dots-vertical" aria-hidden="true" />
      </button>
    </li>
  );
}

export function InstalledClassic({ providers, place, serverId, searchQuery }: { providers: ClassicProviders; place: ClassicPlace; serverId: string; searchQuery: string }) {
  const { t } = useTranslation();
  const store = installedStore(place.gameDir);
  const { entries, updates, loaded } = useStore(store);
  const [menu, setMenu] = useState<MenuTarget | null>(null);
  const closeMenu = useCallback(() => setMenu(null), []);
  const [details, setDetails] = useState<CfAddon | null>(null);
  const [codes, setCodes] = useState<'import' | 'export' | null>(null);
  const [updatingAll, setUpdatingAll] = useState(false);
  const groupsHolder = useClassicGroups(place.expansion, serverId);
  const groups = useStore(groupsHolder.store, (s) => s.groups);
  const [group, setGroup] = useState('all');
  const activeGroup = knownGroupFilter(groups, group);
  const [groupDialog, setGroupDialog] = useState<{ kind: 'manage' } | { kind: 'addTo'; keys: string[]; name: string } | null>(null);
  /** Addons still waiting their turn in Update All. */
  const [queuedIds, setQueuedIds] = useState<ReadonlySet<number>>(new Set());
  useEffect(() => {
    void providers.engine.purgeStaleUndo(place).then(() => refreshInstalled(providers.engine, place));
    return providers.onSilentUpdatesCompleted(() => void refreshInstalled(providers.engine, place));
    // eslint-disable-next-line react-hooks/exhaustive-deps -- one reading per game directory
  }, [place.gameDir, place.expansion, providers]);

  const refresh = () => refreshInstalled(providers.engine, place);
  const filter = searchQuery.trim().toLowerCase();
  const matching = entries.filter((e) => (!filter || e.title.toLowerCase().includes(filter)) && inGroupFilter(groups, classicGroupKey(e.id), activeGroup));
  // Addons with an update first, each part in the listing's order.
  const due = (e: Entry) => Boolean(updates[e.id]) && !e.disableUpdates;
  const shown = [...matching.filter(due), ...matching.filter((e) => !due(e))];
  const dueCount = entries.filter((e) => !e.disableUpdates && updates[e.id]).length;

  const updateAll = async () => {
    setUpdatingAll(true);
    setQueuedIds(new Set(entries.filter((e) => !e.disableUpdates && updates[e.id]).map((e) => e.id)));
    try {
      await providers.engine.updateAll(entries, new Map(Object.entries(updates).map(([id, file]) => [Number(id), file])), place, (id) =>
        setQueuedIds((now) => new Set([...now].filter((x) => x !== id))),
      );
    } finally {
      setQueuedIds(new Set());
      setUpdatingAll(false);
      await refresh();
    }
  };

  const openMenu = (entry: Entry) => (event: React.MouseEvent) => {
    event.stopPropagation();
    setMenu({ ...menuAt(event), addon: detailsOf(entry), entry });
  };

  const groupActions = (target: MenuTarget) => {
    const entry = target.entry;
    if (!entry) return {};
    const key = classicGroupKey(entry.id);
    const inShownGroup = activeGroup !== 'all' && activeGroup !== 'ungrouped' && inGroupFilter(groups, key, activeGroup);
    return {
      onAddToGroup: () => setGroupDialog({ kind: 'addTo', keys: [key], name: entry.title }),
      onRemoveFromGroup: inShownGroup
        ? () => {
            groupsHolder.updateGroups((file) => removeFromGroup(file, key, activeGroup));
            showToastMessage(t('addonsPage.groups.removedOne'), 'success');
          }
        : undefined,
    };
  };

  if (!loaded) return <div className="spinner-wrap"><Spinner /></div>;
  return (
    <div className="classic-installed" data-testid="classic-installed">
      <div className="classic-toolbar">
        <span className="muted small" data-testid="classic-installed-count">{t('classic.installed.count', { count: entries.length })}</span>
        <select className="input select" data-testid="group-filter" value={activeGroup} onChange={(e) => setGroup(e.target.value)} aria-label={t('addonsPage.groups.filter')}>
          <option value="all">{t('addonsPage.groups.all')}</option>
          <option value="ungrouped">{t('addonsPage.groups.ungrouped')}</option>
          {groups.folders.map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
        </select>
        <span className="classic-toolbar-gap" />
        <button type="button" className="button button-ghost" data-testid="manage-groups" onClick={() => setGroupDialog({ kind: 'manage' })}>
          <i className="bi bi-folder" aria-hidden="true" /> {t('addonsPage.groups.manage')}
        </button>
        <button type="button" className="button button-ghost" data-testid="classic-import" onClick={() => setCodes('import')}>
          <i className="bi bi-box-arrow-in-down" aria-hidden="true" /> {t('classic.codes.import')}
        </button>
        <button
          type="button"
          className="button button-ghost"
          data-testid="classic-export"
          onClick={() => (entries.length ? setCodes('export') : showToastMessage(t('classic.codes.nothingToExport'), 'info'))}
        >
          <i className="bi bi-box-arrow-up" aria-hidden="true" /> {t('classic.codes.export')}
        </button>
        <button type="button" className="button" data-testid="classic-update-all" disabled={updatingAll || dueCount === 0} onClick={() => void updateAll()}>
          <i className="bi bi-arrow-repeat" aria-hidden="true" /> {t('classic.actions.updateAll')}{dueCount ? ` (${dueCount})` : ''}
        </button>
      </div>
      {shown.length === 0 ? (
        <div className="empty-state" data-testid="classic-installed-empty">
          <i className="bi bi-puzzle" aria-hidden="true" />
          <p>{t('classic.installed.empty')}</p>
        </div>
      ) : (
        <ul className="classic-list">
          {shown.map((entry) => (
            <Row key={entry.id} entry={entry} providers={providers} place={place} groups={groups} hasUpdate={Boolean(updates[entry.id]) && !entry.disableUpdates} queued={queuedIds.has(entry.id)} onMenu={openMenu(entry)} onOpen={() => setDetails(detailsOf(entry))} />
          ))}
        </ul>
      )}
      {menu && <ClassicMenu target={menu} providers={providers} place={place} onClose={closeMenu} onDetails={setDetails} {...groupActions(menu)} />}
      {groupDialog?.kind === 'manage' && <GroupsDialog groups={groups} updateGroups={groupsHolder.updateGroups} onClose={() => setGroupDialog(null)} />}
      {groupDialog?.kind === 'addTo' && <AddToGroupDialog groups={groups} updateGroups={groupsHolder.updateGroups} keys={groupDialog.keys} name={groupDialog.name} onClose={() => setGroupDialog(null)} />}
      {details && <ClassicDetailsDialog addon={details} providers={providers} onClose={() => setDetails(null)} />}
      {codes && <ClassicCodesDialog mode={codes} providers={providers} place={place} entries={entries} onClose={() => setCodes(null)} />}
    </div>
  );
}
