import { useEffect } from 'react';
import { HashRouter } from 'react-router';
import { useStore } from 'zustand';
import { DownloadsDialog, openDownloadsDialog, useActiveDownloadCount } from '@/features/downloads/DownloadsDialog';
import { SideNav } from '@/features/navigation/SideNav';
import { UpdateEntry } from '@/features/updates/UpdateEntry';
import { useAppUpdates } from '@/features/updates/useAppUpdates';
import { ADD_SERVER_EVENT, AddServerHost } from '@/features/servers/ServerDialog';
import { LanguageDialog } from '@/components/LanguageDialog';
import { ToastHost } from '@/components/toasts/ToastHost';
import { initializeUser, session } from '@/lib/session/currentUser';
import { AppRoutes } from './AppRoutes';
// Registers the addons page in the server page's tabs.
import './addonEngine';
import { startConnectionMonitor } from './connectionWiring';
import { CoreGoneNotice } from './CoreGoneNotice';
import { frameStore } from './frameStore';
import { startHeartbeat } from './heartbeatWiring';
import { removeLoadingScreen } from './loadingScreen';
import { ReconnectingOverlay } from './ReconnectingOverlay';
import { runSilentUpdates } from './silentUpdatesWiring';

/** The add-server dialog belongs to the servers area; it listens for this window event. */
export const OPEN_ADD_SERVER_EVENT = ADD_SERVER_EVENT;

// The side navigation beside the routed page, once somebody is signed in (or a guest).
function Shell() {
  const user = useStore(session, (state) => state.user);
  const initialized = useStore(session, (state) => state.initialized);
  const appVersion = useStore(frameStore, (state) => state.appVersion);
  const activeDownloads = useActiveDownloadCount();
  const withNav = initialized && user !== null;
  return (
    <>
      {withNav && (
        <SideNav
          user={user}
          activeDownloads={activeDownloads}
          appVersion={appVersion}
          onOpenDownloads={() => openDownloadsDialog('ongoing')}
          onCreateServer={() => window.dispatchEvent(new CustomEvent(OPEN_ADD_SERVER_EVENT))}
          updateEntry={(collapsed) => <UpdateEntry collapsed={collapsed} />}
        />
      )}
      <div className={`app-body${withNav ? ' with-sidenav' : ''}`}>
        <AppRoutes />
      </div>
    </>
  );
}

// The main application: routes below the title bar, and the frame-wide dialogs and toasts.
export function MainApp() {
  const initialized = useStore(session, (state) => state.initialized);
  const userKey = useStore(session, (state) => (state.user ? `${state.user.isGuest ? 'guest' : 'user'}:${String(state.user.id)}` : null));

  useEffect(() => {
    initializeUser().catch((error: unknown) => {
      console.error('[Brimvale] User initialisation failed:', error);
      session.setState({ user: null, initialized: true });
    });
  }, []);

  // After the installer handed over, this process ends; a download now would only hold it up.
  const handedOver = useStore(frameStore, (state) => state.handedOver);
  useAppUpdates(!handedOver);
  useEffect(() => startHeartbeat(), []);
  useEffect(() => startConnectionMonitor(), []);

  // Background updates run while somebody is signed in; a new identity starts them afresh.
  useEffect(() => (initialized && userKey ? runSilentUpdates() : undefined), [initialized, userKey]);

  useEffect(() => {
    if (initialized) removeLoadingScreen();
  }, [initialized]);

  return (
    <HashRouter>
      <Shell />
      <AddServerHost />
      <DownloadsDialog />
      <LanguageDialog />
      <ToastHost />
      <ReconnectingOverlay />
      <CoreGoneNotice />
    </HashRouter>
  );
}
