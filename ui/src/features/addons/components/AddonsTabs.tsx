import { useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { showToastMessage } from '@/components/toasts/toastStore';
import { session as userSession } from '@/lib/session/currentUser';
import type { ServerTabProps } from '@/lib/serverTabs';
import { openExternal } from '@/lib/externalLinks';
import { whenNativeReady } from '@/native/native';
import type { AddonEngine } from '../addonEngine';
import { isPathInsideDirectory, isSafeFolderName } from '../names';
import { folderNamesOf, hasVariations, isRepositoryEntry, sameFolder, type CatalogAddon, type InstalledAddon } from '../model';
import { acquireSession, releaseSession, STALE_SCAN_MS, type AddonsSession } from '../hooks/addonsSession';
import { deleteEntry, installRecord } from '../hooks/useAddonActions';
import { removeFromGroup } from '@/components/groups/groupsFile';
import { BrowseTab } from './BrowseTab';
import { AlreadyInstalledDialog, AmbiguityQueue, DeleteConfirmDialog, VariationDialog } from './ConfirmDialogs';
import { DetailsDialog } from './DetailsDialog';
import { DiscoverTab } from './DiscoverTab';
import { ExportDialog, ImportDialog } from './CodeDialogs';
import { GithubDialog } from './GithubDialog';
import { AddToGroupDialog, GroupsDialog } from '@/components/groups/GroupsDialog';
import { FolderPermissionDialog, PermissionErrorDialog } from '@/components/PermissionDialogs';
import { ReportDialog } from './ReportDialog';
import { uniqueAddonKey } from './myAddonsRows';
import { MyAddonsTab } from './MyAddonsTab';
import './addons.css';

export type DialogRequest =
  | { kind: 'details'; addon: CatalogAddon }
  | { kind: 'export' }
  | { kind: 'import' }
  | { kind: 'github'; switchFrom?: InstalledAddon }
  | { kind: 'groups' }
  | { kind: 'addToGroup'; keys: string[]; name: string }
  | { kind: 'variations'; addon: InstalledAddon }
  | { kind: 'report'; addon: CatalogAddon };

export interface PageDialogs {
  open(request: DialogRequest): void;
  /** Opens the context menu of an addon at a point. */
  menu(addon: CatalogAddon, at: { x: number; y: number }): void;
  /** The group My Addons filters by ("all", "ungrouped" or a group id). */
  group: string;
}

const MENU_MARGIN_PX = 8;

interface MenuState {
  addon: CatalogAddon;
  x: number;
  y: number;
}

function installedEntryOf(session: AddonsSession, addon: CatalogAddon): InstalledAddon | undefined {
  const installed = Object.values(session.store.getState().installed);
  return installed.find((e) => e.id === addon.id && !e.repoImport) ?? (isRepositoryEntry(addon) ? (addon as InstalledAddon) : undefined);
}

function ContextMenu(props: { session: AddonsSession; state: MenuState; group: string; dialogs: PageDialogs; onClose: () => void }) {
  const { t } = useTranslation();
  const user = useStore(userSession, (s) => s.user);
  const { session, state } = props;
  const entry = installedEntryOf(session, state.addon);
  const [submenu, setSubmenu] = useState(false);
  const menuRef = useRef<HTMLDivElement>(null);
  // Kept inside the window: near the right or bottom edge the menu opens towards the middle,
  // and the folder submenu to the left when there is no room on the right.
  const [place, setPlace] = useState({ left: state.x, top: state.y, flip: false });
  useLayoutEffect(() => {
    const box = menuRef.current?.getBoundingClientRect();
    if (!box) return;
    const left = Math.max(MENU_MARGIN_PX, Math.min(state.x, window.innerWidth - box.width - MENU_MARGIN_PX));
    const top = Math.max(MENU_MARGIN_PX, Math.min(state.y, window.innerHeight - box.height - MENU_MARGIN_PX));
    setPlace({ left, top, flip: left + box.width * 2 > window.innerWidth });
  }, [state.x, state.y]);
  useEffect(() => {
    const close = () => props.onClose();
    const timer = setTimeout(() => window.addEventListener('click', close), 0);
    return () => {
      clearTimeout(timer);
      window.removeEventListener('click', close);
    };
  }, [props]);
  if (entry?.customAddon) return null;
  const item = (label: string, icon: string, run: () => void, testId: string) => (
    <button type="button" role="menuitem" className="menu-item" data-testid={testId} key={testId} onClick={() => {
      props.onClose();
      run();
    }}>
      <i className={`bi ${icon}`} aria-hidden="true" /> {label}
    </button>
  );
  const browseFolder = async (folder: string) => {
    const native = await whenNativeReady();
    const { gameFolder, addonsDir } = await session.engine.resolveAddonsDir(session.gameDir);
    // A catalogue folder name is never a path: only a folder directly inside AddOns opens.
    const path = native.pathJoin(addonsDir, folder);
    if (!isSafeFolderName(folder) || !isPathInsideDirectory(addonsDir, gameFolder) || !isPathInsideDirectory(path, addonsDir)) {
      showToastMessage(t('addonsPage.menu.invalidFolder'), 'error');
      return;
    }
    try {
      const { directories } = await native.readDirAndFiles(addonsDir);
      const actual = directories.find((name) => sameFolder(name, folder));
      if (!actual) throw new Error(`${folder} is not a folder in AddOns`);
      await native.openDirectory(native.pathJoin(addonsDir, actual));
    } catch (error) {
      console.warn('[Brimvale] Could not open the addon folder:', error);
      showToastMessage(t('addonsPage.menu.openFolderFailed'), 'error');
    }
  };
  const key = entry ? uniqueAddonKey(entry) : String(state.addon.id);
  const items: ReactElement[] = [];
  if (entry?.repoImport) {
    const url = String(entry.custom_fields?.repo_url || entry.custom_fields?.website_link || '');
    items.push(item(t('addonsPage.menu.viewGithub'), 'bi-github', () => void openExternal(url), 'menu-view-github'));
    items.push(item(t('addonsPage.github.switchTitle'), 'bi-signpost-split', () => props.dialogs.open({ kind: 'github', switchFrom: entry }), 'menu-switch-branch'));
    items.push(item(t(entry.disableUpdates ? 'addonsPage.menu.enableUpdates' : 'addonsPage.menu.disableUpdates'), 'bi-bell', () => void session.engine.toggleUpdates(entry, session.context()).then(() => session.rescan()), 'menu-toggle-updates'));
    items.push(item(t('addonsPage.menu.delete'), 'bi-trash', () => void deleteEntry(session, entry), 'menu-delete'));
  } else if (entry) {
    items.push(item(t('addonsPage.menu.reinstall'), 'bi-arrow-counterclockwise', () => void installRecord(session, entry, { reinstall: true }), 'menu-reinstall'));
    items.push(item(t('addonsPage.menu.details'), 'bi-info-circle', () => props.dialogs.open({ kind: 'details', addon: entry }), 'menu-details'));
    if (hasVariations(entry)) items.push(item(t('addonsPage.variations.switch'), 'bi-shuffle', () => props.dialogs.open({ kind: 'variations', addon: entry }), 'menu-switch-variation'));
    items.push(item(t('addonsPage.groups.addTo'), 'bi-folder-plus', () => props.dialogs.open({ kind: 'addToGroup', keys: [key], name: String(entry.title && (entry.title as { rendered?: string }).rendered || entry.title) }), 'menu-add-group'));
    if (props.group !== 'all' && props.group !== 'ungrouped') {
      items.push(item(t('addonsPage.groups.removeFrom'), 'bi-folder-minus', () => {
        session.updateGroups((file) => removeFromGroup(file, key, props.group));
        showToastMessage(t('addonsPage.groups.removedOne'), 'success');
      }, 'menu-remove-group'));
    }
    const folders = folderNamesOf(entry);
    if (folders.length === 1) items.push(item(t('addonsPage.menu.browseFolder'), 'bi-folder2-open', () => void browseFolder(folders[0] as string), 'menu-browse-folder'));
    if (folders.length > 1) {
      items.push(
        <div className="addon-menu-folders" key="menu-browse-folder" onMouseEnter={() => setSubmenu(true)} onMouseLeave={() => setSubmenu(false)}>
          <button type="button" role="menuitem" aria-haspopup="menu" aria-expanded={submenu} className="menu-item" data-testid="menu-browse-folder" onClick={() => setSubmenu(true)}>
            <i className="bi bi-folder2-open" aria-hidden="true" /> {t('addonsPage.menu.browseFolder')} <i className="bi bi-chevron-right menu-chevron" aria-hidden="true" />
          </button>
          {submenu && (
            <div className={`context-menu addon-submenu${place.flip ? ' open-left' : ''}`} role="menu" data-testid="browse-folder-menu">
              {folders.map((folder) => item(folder, 'bi-folder', () => void browseFolder(folder), `browse-folder-${folder}`))}
            </div>
          )}
        </div>,
      );
    }
    items.push(item(t(entry.disableUpdates ? 'addonsPage.menu.enableUpdates' : 'addonsPage.menu.disableUpdates'), 'bi-bell', () => void session.engine.toggleUpdates(entry, session.context()).then(() => session.rescan()), 'menu-toggle-updates'));
    items.push(item(t('addonsPage.menu.viewOnSite'), 'bi-box-arrow-up-right', () => {
      const link = typeof entry.link === 'string' ? entry.link : '';
      if (link) void openExternal(link);
      else showToastMessage(t('addonsPage.details.failed'), 'error');
    }, 'menu-view-site'));
    if (user && !user.isGuest) items.push(item(t('addonsPage.report.menu'), 'bi-flag', () => props.dialogs.open({ kind: 'report', addon: entry }), 'menu-report'));
    items.push(item(t('addonsPage.menu.delete'), 'bi-trash', () => void deleteEntry(session, entry), 'menu-delete'));
  } else {
    items.push(item(t('addonsPage.menu.install'), 'bi-download', () => void installRecord(session, state.addon), 'menu-install'));
    items.push(item(t('addonsPage.menu.details'), 'bi-info-circle', () => props.dialogs.open({ kind: 'details', addon: state.addon }), 'menu-details'));
  }
  return (
    <div ref={menuRef} className="context-menu addon-menu" role="menu" data-testid="addon-menu" style={{ left: place.left, top: place.top }} onClick={(e) => e.stopPropagation()}>
      {items}
    </div>
  );
}

function PageContent(props: ServerTabProps & { session: AddonsSession }) {
  const { session } = props;
  const [dialog, setDialog] = useState<DialogRequest | null>(null);
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [group, setGroup] = useState('all');
  const installed = useStore(session.store, (s) => s.installed);
  const groups = useStore(session.store, (s) => s.groups);
  const folderProblem = useStore(session.store, (s) => s.folderProblem);
  const permissionError = useStore(session.store, (s) => s.permissionError);
  const confirmation = useStore(session.store, (s) => s.deleteConfirmation);
  const alreadyInstalled = useStore(session.store, (s) => s.alreadyInstalled);
  const jobs = useStore(session.engine.registry.store, (s) => s.jobs);

  const dialogs: PageDialogs = useMemo(
    () => ({ open: (request) => setDialog(request), menu: (addon, at) => setMenu({ addon, ...at }), group }),
    [group],
  );

  // Back on My Addons: rescan when the server changed or the last scan is old.
  useEffect(() => {
    if (props.tab !== 'myAddons') return;
    if (session.lastScanAt() === 0) return;
    if (session.lastScanServer() === props.serverId && Date.now() - session.lastScanAt() < STALE_SCAN_MS) return;
    const timer = setTimeout(() => void session.rescan(), 100);
    return () => clearTimeout(timer);
  }, [props.tab, props.serverId, session]);

  const isInstalled = (addon: CatalogAddon) => Object.values(installed).some((e) => e.id === addon.id && !e.repoImport);
  const busy = (addon: CatalogAddon) => Object.values(jobs).some((job) => String(job.addonId) === String(addon.id));

  return (
    <div className="addons-page" data-testid={`addons-${props.tab}`}>
      {props.tab === 'myAddons' && <MyAddonsTab session={session} dialogs={dialogs} group={group} onGroup={setGroup} />}
      {props.tab === 'browseAddons' && <BrowseTab session={session} dialogs={dialogs} searchQuery={props.searchQuery} />}
      {props.tab === 'discover' && <DiscoverTab session={session} dialogs={dialogs} />}

      {menu && <ContextMenu session={session} state={menu} group={group} dialogs={dialogs} onClose={() => setMenu(null)} />}
      {dialog?.kind === 'details' && (
        <DetailsDialog expansion={session.expansion} addon={dialog.addon} installed={isInstalled(dialog.addon)} busy={busy(dialog.addon)}
          onInstall={() => void installRecord(session, dialog.addon, { reinstall: isInstalled(dialog.addon) })} onClose={() => setDialog(null)} />
      )}
      {dialog?.kind === 'export' && <ExportDialog session={session} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'import' && <ImportDialog session={session} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'github' && <GithubDialog session={session} switchFrom={dialog.switchFrom} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'groups' && <GroupsDialog groups={groups} updateGroups={session.updateGroups} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'addToGroup' && <AddToGroupDialog groups={groups} updateGroups={session.updateGroups} keys={dialog.keys} name={dialog.name} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'variations' && <VariationDialog session={session} addon={dialog.addon} onClose={() => setDialog(null)} />}
      {dialog?.kind === 'report' && <ReportDialog session={session} addon={dialog.addon} onClose={() => setDialog(null)} />}
      {alreadyInstalled && <AlreadyInstalledDialog session={session} record={alreadyInstalled.record} repo={alreadyInstalled.repo} />}
      {confirmation && <DeleteConfirmDialog session={session} request={confirmation} />}
      <AmbiguityQueue session={session} />
      {folderProblem && <FolderPermissionDialog gameDir={session.gameDir} error={folderProblem} onClose={() => session.store.setState({ folderProblem: null })} />}
      {permissionError && <PermissionErrorDialog onClose={() => session.store.setState({ permissionError: false })} />}
    </div>
  );
}

/** The content of the server page's addon tabs for Default clients, over the given engine. */
export function createAddonsTabs(getEngine: () => Promise<AddonEngine>) {
  return function AddonsTabs(props: ServerTabProps) {
    const [engine, setEngine] = useState<AddonEngine | null>(null);
    useEffect(() => {
      let live = true;
      void getEngine().then((e) => live && setEngine(e));
      return () => {
        live = false;
      };
    }, []);
    const [session, setSession] = useState<AddonsSession | null>(null);
    useEffect(() => {
      if (!engine || !props.gamePath) return;
      const acquired = acquireSession({ engine, gamePath: props.gamePath, expansion: props.expansion, serverId: props.serverId, serverName: props.serverName });
      setSession(acquired);
      return () => releaseSession(acquired);
    }, [engine, props.gamePath, props.expansion, props.serverId, props.serverName]);
    if (!session) return <div className="addons-page" data-testid="addons-loading" />;
    // Another server (or game) is another page: its own scan, listing, filters and dialogs.
    return <PageContent key={session.key} {...props} session={session} />;
  };
}
