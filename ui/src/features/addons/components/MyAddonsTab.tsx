import { useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { showToastMessage } from '@/components/toasts/toastStore';
import type { InstalledAddon } from '../model';
import { deleteSelected, updateAll, updateEntry } from '../hooks/useAddonActions';
import type { AddonsSession } from '../hooks/addonsSession';
import { useAuthor } from '../hooks/authors';
import { AddonImage } from './AddonImage';
import { GroupChips } from '@/components/groups/GroupsDialog';
import { knownGroupFilter } from '@/components/groups/groupsFile';
import { displayTitle } from './browseListing';
import { authorSource, myAddonsRows, rowNeedsUpdate, rowStatus, uniqueAddonKey, uniqueInstalled } from './myAddonsRows';
import type { PageDialogs } from './AddonsTabs';

function Author(props: { entry: InstalledAddon }) {
  const { t } = useTranslation();
  const source = authorSource(props.entry);
  const author = useAuthor(source.kind === 'user' ? source.id : null);
  if (source.kind === 'github') return <>{t('addonsPage.githubImport')}</>;
  if (source.kind === 'unknown') return <>{t('addonsPage.unknown')}</>;
  if (source.kind === 'text') return <>{source.text}</>;
  if (!author || author.kind === 'loading') return <>{t('addonsPage.loading')}</>;
  return <>{author.kind === 'known' ? author.name : t('addonsPage.unknown')}</>;
}

export function MyAddonsTab(props: { session: AddonsSession; dialogs: PageDialogs; group: string; onGroup: (group: string) => void }) {
  const { t } = useTranslation();
  const { session, dialogs } = props;
  const installed = useStore(session.store, (s) => s.installed);
  const scanned = useStore(session.store, (s) => s.scanned);
  const scanning = useStore(session.store, (s) => s.scanning);
  const queued = useStore(session.store, (s) => s.queued);
  const deleting = useStore(session.store, (s) => s.deleting);
  const groups = useStore(session.store, (s) => s.groups);
  const jobs = useStore(session.engine.registry.store, (s) => s.jobs);
  const [search, setSearch] = useState('');
  const { group, onGroup: setGroup } = props;
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [confirmBulk, setConfirmBulk] = useState(false);
  const [updatingAll, setUpdatingAll] = useState(false);

  const activeGroup = knownGroupFilter(groups, group);
  const rows = useMemo(() => myAddonsRows(installed, { search, group: activeGroup, groups }), [installed, search, activeGroup, groups]);
  const updatable = useMemo(() => uniqueInstalled(installed).filter(rowNeedsUpdate).length, [installed]);
  const jobFor = (entry: InstalledAddon) =>
    Object.values(jobs).find((job) => String(job.addonId) === String(entry.id) || job.id === uniqueAddonKey(entry));
  const selectedEntries = rows.filter((entry) => selected.has(uniqueAddonKey(entry)));

  const toggle = (key: string) =>
    setSelected((now) => {
      const next = new Set(now);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const runUpdateAll = async () => {
    setUpdatingAll(true);
    try {
      await updateAll(session);
    } finally {
      setUpdatingAll(false);
    }
  };

  const refresh = async () => {
    await session.rescan();
    showToastMessage(t('addonsPage.refreshed'), 'success');
  };

  return (
    <section className="addons-tab my-addons" data-testid="my-addons">
      <div className="addons-toolbar">
        <div className="input-wrap">
          <i className="bi bi-search input-icon" aria-hidden="true" />
          <input className="input" data-testid="my-addons-search" placeholder={t('addonsPage.searchInstalled')} value={search} onChange={(e) => setSearch(e.target.value)} />
        </div>
        <select className="input select" data-testid="group-filter" value={activeGroup} onChange={(e) => setGroup(e.target.value)} aria-label={t('addonsPage.groups.filter')}>
          <option value="all">{t('addonsPage.groups.all')}</option>
          <option value="ungrouped">{t('addonsPage.groups.ungrouped')}</option>
          {groups.folders.map((g) => <option key={g.id} value={g.id}>{g.name}</option>)}
        </select>
        <span className="toolbar-spacer" />
        <button type="button" className="button" data-testid="update-all" disabled={updatingAll || updatable === 0} onClick={() => void runUpdateAll()}>
          <i className="bi bi-arrow-repeat" aria-hidden="true" /> {t('addonsPage.updateAll')}
          {updatable > 0 && <span className="badge count-badge" data-testid="update-all-badge">{updatable}</span>}
        </button>
        <button type="button" className="icon-button" data-testid="refresh-addons" title={t('addonsPage.refresh')} aria-label={t('addonsPage.refresh')} disabled={scanning} onClick={() => void refresh()}>
          <i className={`bi bi-arrow-clockwise${scanning ? ' spin' : ''}`} aria-hidden="true" />
        </button>
        <button type="button" className="icon-button" data-testid="export-addons" title={t('addonsPage.export.button')} aria-label={t('addonsPage.export.button')} onClick={() => dialogs.open({ kind: 'export' })}>
          <i className="bi bi-box-arrow-up" aria-hidden="true" />
        </button>
        <button type="button" className="icon-button" data-testid="import-addons" title={t('addonsPage.import.button')} aria-label={t('addonsPage.import.button')} onClick={() => dialogs.open({ kind: 'import' })}>
          <i className="bi bi-box-arrow-in-down" aria-hidden="true" />
        </button>
        <button type="button" className="button button-ghost" data-testid="github-import" onClick={() => dialogs.open({ kind: 'github' })}>
          <i className="bi bi-github" aria-hidden="true" /> {t('addonsPage.github.title')}
        </button>
        <button type="button" className="button button-ghost" data-testid="manage-groups" onClick={() => dialogs.open({ kind: 'groups' })}>
          <i className="bi bi-folder" aria-hidden="true" /> {t('addonsPage.groups.manage')}
        </button>
      </div>

      {selected.size > 0 && (
        <div className="selection-bar" data-testid="selection-bar">
          <span>{t('addonsPage.bulk.selected', { count: selectedEntries.length })}</span>
          <button type="button" className="button button-ghost" data-testid="bulk-add-group" disabled={selectedEntries.length === 0}
            onClick={() => dialogs.open({ kind: 'addToGroup', keys: selectedEntries.map(uniqueAddonKey), name: selectedEntries.length === 1 ? displayTitle(selectedEntries[0]!) : '' })}>
            <i className="bi bi-folder-plus" aria-hidden="true" /> {t('addonsPage.groups.addTo')}
          </button>
          <button type="button" className="button button-danger" data-testid="bulk-delete" disabled={selectedEntries.length === 0} onClick={() => setConfirmBulk(true)}>
            <i className="bi bi-trash" aria-hidden="true" /> {t('addonsPage.menu.delete')}
          </button>
        </div>
      )}

      {scanned && rows.length === 0 && <p className="muted empty-list" data-testid="my-addons-empty">{t('addonsPage.noInstalled')}</p>}
      {!scanned && <p className="muted empty-list">{t('addonsPage.loading')}</p>}
      {rows.length > 0 && (
        <table className="addons-table" data-testid="my-addons-table">
          <thead>
            <tr>
              <th>
                <input type="checkbox" data-testid="select-all" aria-label={t('addonsPage.bulk.selectAll')}
                  checked={rows.length > 0 && rows.every((r) => selected.has(uniqueAddonKey(r)))}
                  onChange={(e) => setSelected(e.target.checked ? new Set(rows.map(uniqueAddonKey)) : new Set())} />
              </th>
              <th>{t('addonsPage.columns.addon')}</th>
              <th>{t('addonsPage.installedVersion')}</th>
              <th>{t('addonsPage.columns.folders')}</th>
              <th>{t('addonsPage.columns.status')}</th>
              <th aria-label={t('addonsPage.moreOptions')} />
            </tr>
          </thead>
          <tbody>
            {rows.map((entry) => {
              const key = uniqueAddonKey(entry);
              const status = rowStatus(entry, jobFor(entry), queued.includes(key));
              return (
                <tr key={key} className={`addon-row${deleting.includes(entry.id) ? ' fading' : ''}`} data-testid="addon-row" data-addon-id={entry.id} data-key={key}
                  onClick={() => !entry.repoImport && !entry.customAddon && dialogs.open({ kind: 'details', addon: entry })}
                  onContextMenu={(e) => {
                    e.preventDefault();
                    dialogs.menu(entry, { x: e.clientX, y: e.clientY });
                  }}>
                  <td onClick={(e) => e.stopPropagation()}>
                    <input type="checkbox" data-testid="row-select" checked={selected.has(key)} onChange={() => toggle(key)} aria-label={displayTitle(entry)} />
                  </td>
                  <td className="addon-cell">
                    <AddonImage record={entry} />
                    <div>
                      <div className="addon-title" data-testid="row-title">{displayTitle(entry)}</div>
                      <div className="muted small">{t('addonsPage.by')} <Author entry={entry} /></div>
                    </div>
                  </td>
                  <td data-testid="row-version">{entry.localVersion}</td>
                  <td>
                    <GroupChips groups={groups} addonKey={key} />
                  </td>
                  <td data-testid="row-status" data-status={status.kind} onClick={(e) => e.stopPropagation()}>
                    {status.kind === 'disabled' && <span className="status status-disabled" title={t('addonsPage.status.disabledTip')}>{t('addonsPage.status.disabled')}</span>}
                    {status.kind === 'update' && (
                      <button type="button" className="button button-small" data-testid="row-update" onClick={() => void updateEntry(session, entry)}>{t('addonsPage.status.update')}</button>
                    )}
                    {status.kind === 'queued' && <span className="status" title={t('addonsPage.status.queuedTip')}>{t('addonsPage.status.queued')}</span>}
                    {status.kind === 'installing' && (
                      <div className="status-progress">
                        <span className="small">{status.step}</span>
                        <div className="progress"><div className="progress-bar" style={{ width: `${Math.round(status.progress)}%` }} /></div>
                      </div>
                    )}
                    {status.kind === 'updated' && <span className="status status-ok" title={t('addonsPage.status.updatedTip')}>{t('addonsPage.status.updated')}</span>}
                  </td>
                  <td onClick={(e) => e.stopPropagation()}>
                    {!entry.customAddon && (
                      <button type="button" className="icon-button" data-testid="row-menu" aria-label={t('addonsPage.moreOptions')} onClick={(e) => dialogs.menu(entry, { x: e.clientX, y: e.clientY })}>
                        <i className="bi bi-three-dots-vertical" aria-hidden="true" />
                      </button>
                    )}
                  </td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}

      <ConfirmDialog
        open={confirmBulk}
        title={t('addonsPage.bulk.confirmTitle')}
        message={t('addonsPage.bulk.confirmText', { count: selectedEntries.length })}
        confirmLabel={t('addonsPage.menu.delete')}
        cancelLabel={t('common.cancel')}
        danger
        testId="bulk-delete-confirm"
        onCancel={() => setConfirmBulk(false)}
        onConfirm={() => {
          setConfirmBulk(false);
          const chosen = selectedEntries;
          setSelected(new Set());
          void deleteSelected(session, chosen);
        }}
      />
    </section>
  );
}
