import * as Tabs from '@radix-ui/react-tabs';
import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate, useParams } from 'react-router';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import type { PlaySession, ProcessStatus, SessionEnded } from '@/native/commands';
import { getNative } from '@/native/native';
import { connectionStore } from '@/lib/connection/monitor';
import { isNetworkFailure } from '@/lib/connection/networkFailure';
import { session } from '@/lib/session/currentUser';
import type { ServerEntry } from '@/lib/session/userServers';
import { serverTabContent, type ServerTabId } from '@/lib/serverTabs';
import { backgroundPicture, expansionBadge, isClassic } from './expansions';
import { GameModsDialog } from './GameModsDialog';
import { detectRealmlist } from './realmlist';
import { ServerDialog, SERVERS_CHANGED_EVENT, gameFiles } from './ServerDialog';
import { errorMessage, initialTab, isWineMissing, resolveServer } from './serverPage';
import { DEFAULT_IMAGE, loadServers } from './serverStore';
import { SessionsDialog, type SessionsView } from './SessionsDialog';
import './servers.css';

const MONITOR_INTERVAL_MS = 3000;
const DEFAULT_TAB_KEY = 'defaultTab';

function statusOf(error: unknown): number | undefined {
  return (error as { response?: { status?: number } } | null)?.response?.status;
}

function TabPlaceholder({ tab }: { tab: ServerTabId }) {
  const { t } = useTranslation();
  return (
    <div className="empty-state tab-placeholder" data-testid={`tab-placeholder-${tab}`}>
      <i className="bi bi-puzzle" aria-hidden="true" />
      <p>{t('server.tabPlaceholder')}</p>
    </div>
  );
}

// The workspace of one server: launch and watch its client, its addon tabs, its sessions.
export function ServerPage() {
  const { t } = useTranslation();
  const { serverId = '' } = useParams();
  const navigate = useNavigate();
  const user = useStore(session, (state) => state.user);
  const connected = useStore(connectionStore, (state) => state.isConnected);
  const [server, setServer] = useState<ServerEntry | null>(null);
  const [state, setState] = useState<'loading' | 'ready' | 'missing'>('loading');
  const [running, setRunning] = useState(false);
  const [busy, setBusy] = useState(false);
  const [launchError, setLaunchError] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [sessions, setSessions] = useState<SessionsView | null>(null);
  const [mods, setMods] = useState(false);
  const [editing, setEditing] = useState(false);
  const [search, setSearch] = useState('');
  const shown = useRef<ServerEntry | null>(null);
  shown.current = server;

  const classic = isClassic(server?.s_version);
  const [tab, setTab] = useState<ServerTabId>(() => initialTab(localStorage.getItem(DEFAULT_TAB_KEY), false));

  const resolve = useCallback(async () => {
    if (!user) return;
    try {
      const found = resolveServer(await loadServers(user), serverId);
      setServer(found);
      setState(found ? 'ready' : 'missing');
    } catch (error) {
      // A network failure keeps what is shown; it is read again when the connection returns.
      if (isNetworkFailure(error) && shown.current) return;
      const status = statusOf(error);
      console.error(`[Server] Could not resolve server ${serverId}${status ? ` (${status})` : ''}:`, error);
      setServer(null);
      setState('missing');
    }
  }, [user, serverId]);

  useEffect(() => {
    void resolve();
  }, [resolve, connected]);

  useEffect(() => {
    const onChange = () => void resolve();
    window.addEventListener(SERVERS_CHANGED_EVENT, onChange);
    return () => window.removeEventListener(SERVERS_CHANGED_EVENT, onChange);
  }, [resolve]);

  useEffect(() => {
    setTab((current) => initialTab(current, classic));
    const onTab = (event: Event) => {
      const detail = (event as CustomEvent).detail as { tab?: unknown } | string | undefined;
      const value = typeof detail === 'string' ? detail : (detail?.tab ?? localStorage.getItem(DEFAULT_TAB_KEY));
      setTab(initialTab(value, classic));
    };
    window.addEventListener('defaultTabChanged', onTab);
    return () => window.removeEventListener('defaultTabChanged', onTab);
  }, [classic]);

  const exePath = typeof server?.s_path === 'string' ? server.s_path : '';

  // The watch lives as long as the page shows this executable. Leaving asks the core to stop
  // it; the core keeps it while a client it launched still runs, so its session is recorded.
  useEffect(() => {
    if (!exePath) return;
    const native = getNative();
    setRunning(false);
    const offStatus = native.on<ProcessStatus>('process-status-update', (payload) => {
      if (payload.exePath === exePath && payload.serverId === serverId) setRunning(payload.running);
    });
    const offEnded = native.on<SessionEnded>('session-ended', (payload) => {
      if (payload.exePath !== exePath || payload.serverId !== serverId || isClassic(shown.current?.s_version)) return;
      setSessions({ kind: 'single', session: payload.session as PlaySession });
    });
    native.startProcessMonitoring(exePath, serverId, MONITOR_INTERVAL_MS).catch((error: unknown) => {
      console.error('[Server] Could not start watching the client:', error);
    });
    return () => {
      offStatus();
      offEnded();
      native.stopProcessMonitoring(exePath).catch((error: unknown) => console.error('[Server] Could not stop watching:', error));
    };
  }, [exePath, serverId]);

  // The address sessions are recorded with.
  useEffect(() => {
    if (!server || classic || !exePath || !server.s_dir) return;
    const native = getNative();
    const stored = typeof server.s_realmlist === 'string' ? server.s_realmlist.trim() : '';
    (stored ? Promise.resolve(stored) : detectRealmlist(gameFiles(), String(server.s_dir), server.s_version))
      .then((value) => value && native.updateSessionRealmlist(exePath, value))
      .catch((error: unknown) => console.warn('[Server] Could not set the session realmlist:', error));
  }, [server, classic, exePath]);

  const launch = async () => {
    if (!server || !exePath) return;
    const native = getNative();
    setBusy(true);
    setLaunchError(null);
    try {
      if (running) await native.restartExe(exePath);
      // Only the keys the launch reads: a guest's logo is a data URL of up to 2 MB.
      else await native.launchExe(exePath, { s_dir: String(server.s_dir ?? ''), s_version: String(server.s_version ?? ''), s_realmlist: String(server.s_realmlist ?? '') });
    } catch (error) {
      const text = isWineMissing(error) ? t('server.wineMissing') : errorMessage(error) || t('server.launchFailed');
      setLaunchError(text);
      showToastMessage(text, 'error');
    } finally {
      setBusy(false);
    }
  };

  const openDirectory = async () => {
    if (!server?.s_dir) return;
    try {
      await getNative().openDirectory(String(server.s_dir));
    } catch (error) {
      showToastMessage(errorMessage(error) || t('servers.errors.generic'), 'error');
    }
  };

  const onSearch = (value: string) => {
    setSearch(value);
    setTab('browseAddons');
    window.dispatchEvent(new CustomEvent('globalAddonsSearch', { detail: { query: value } }));
  };

  if (state === 'loading') return <Spinner />;
  if (state === 'missing' || !server) {
    return (
      <main className="page page-center" data-testid="server-not-found">
        <div className="card not-found-card">
          <i className="bi bi-question-octagon not-found-icon" aria-hidden="true" />
          <h2>{t('server.notFound')}</h2>
          <p className="muted">{t('server.notFoundText')}</p>
        </div>
      </main>
    );
  }

  const Content = serverTabContent(classic ? 'classic' : 'default');
  const tabs: ServerTabId[] = classic ? ['myAddons', 'browseAddons'] : ['myAddons', 'browseAddons', 'discover'];
  const name = server.s_name || t('servers.unnamed');
  const badge = classic ? `${t('servers.client.classicBadge')} ${expansionBadge(server.s_version)}` : expansionBadge(server.s_version);

  const menuItem = (label: string, icon: string, run: () => void, testId: string) => (
    <button type="button" role="menuitem" className="menu-item" data-testid={testId} onClick={() => {
      setMenuOpen(false);
      run();
    }}>
      <i className={`bi ${icon}`} aria-hidden="true" /> {label}
    </button>
  );

  return (
    <main className="page server-page" data-testid="page-server" data-running={running ? 'true' : 'false'}
      style={{ backgroundImage: `linear-gradient(180deg, rgba(14,14,14,0.55) 0%, #121212 420px), url(${assetUrl(backgroundPicture(server.s_version))})` }}>
      <header className="server-header">
        <img className="server-logo large" src={assetUrl(server.s_image || DEFAULT_IMAGE)} alt="" onError={(e) => {
          e.currentTarget.src = assetUrl(DEFAULT_IMAGE);
        }} />
        <div className="server-title">
          <h1 data-testid="server-title">{name}</h1>
          <span className="badge expansion-badge" data-testid="server-badge">{badge}</span>
        </div>
        <div className="input-wrap server-search">
          <i className="bi bi-search input-icon" aria-hidden="true" />
          <input className="input" data-testid="global-search" placeholder={t('server.searchPlaceholder')} value={search} onChange={(e) => onSearch(e.target.value)} />
        </div>
        {!classic && (
          <button type="button" className={`button launch-button${running ? ' running' : ''}`} data-testid="launch-button" disabled={busy} onClick={() => void launch()}>
            <i className={`bi ${running ? 'bi-arrow-repeat' : 'bi-play-fill'}`} aria-hidden="true" /> {running ? t('server.restart') : t('server.launch')}
          </button>
        )}
        <div className="server-menu-wrap">
          <button type="button" className="icon-button" aria-label={t('server.menu')} data-testid="server-menu-button" onClick={() => setMenuOpen((v) => !v)}>
            <i className="bi bi-three-dots-vertical" aria-hidden="true" />
          </button>
          {menuOpen && (
            <div className="context-menu server-menu" role="menu" data-testid="server-page-menu" onMouseLeave={() => setMenuOpen(false)}>
              {menuItem(t('server.editInstance'), 'bi-pencil', () => setEditing(true), 'menu-edit-server')}
              {menuItem(t('server.openDirectory'), 'bi-folder2-open', () => void openDirectory(), 'menu-open-dir')}
              {!classic && menuItem(t('server.gameMods'), 'bi-sliders', () => setMods(true), 'menu-mods')}
              {!classic && menuItem(t('server.sessions'), 'bi-clock-history', () => setSessions({ kind: 'all' }), 'menu-sessions')}
            </div>
          )}
        </div>
      </header>
      {launchError && <p className="form-error launch-error" data-testid="launch-error">{launchError}</p>}

      <Tabs.Root value={tab} onValueChange={(value) => setTab(value as ServerTabId)}>
        <Tabs.List className="tabs server-tabs">
          {tabs.map((id) => (
            <Tabs.Trigger key={id} value={id} className="tab" data-testid={`tab-${id}`}>{t(`server.tabs.${id}`)}</Tabs.Trigger>
          ))}
        </Tabs.List>
        {tabs.map((id) => (
          <Tabs.Content key={id} value={id} className="server-tab-panel">
            {Content ? (
              <Content tab={id} expansion={String(server.s_version ?? '')} gamePath={exePath} serverId={serverId} serverName={name} searchQuery={search} />
            ) : (
              <TabPlaceholder tab={id} />
            )}
          </Tabs.Content>
        ))}
      </Tabs.Root>

      {sessions && <SessionsDialog view={sessions} exePath={exePath} onClose={() => setSessions(null)} />}
      {mods && typeof server.s_dir === 'string' && server.s_dir !== '' && <GameModsDialog gameDir={String(server.s_dir)} onClose={() => setMods(false)} />}
      {editing && <ServerDialog mode="edit" server={server} onClose={() => setEditing(false)} onDeleted={() => navigate('/servers')} />}
    </main>
  );
}
