import { useEffect } from 'react';
import { HashRouter } from 'react-router';
import { useStore } from 'zustand';
import { DownloadsDialog } from '@/features/downloads/DownloadsDialog';
import { LanguageDialog } from '@/components/LanguageDialog';
import { ToastHost } from '@/components/toasts/ToastHost';
import { AppRoutes } from './AppRoutes';
import { removeLoadingScreen } from './loadingScreen';
import { initializeUser, session } from './session';

// The main application: routes below the title bar, and the frame-wide dialogs and toasts.
export function MainApp() {
  const initialized = useStore(session, (state) => state.initialized);

  useEffect(() => {
    initializeUser().catch((error: unknown) => {
      console.error('[Brimvale] User initialisation failed:', error);
      session.setState({ user: null, initialized: true });
    });
  }, []);

  useEffect(() => {
    if (initialized) removeLoadingScreen();
  }, [initialized]);

  return (
    <HashRouter>
      <div className="app-body">
        <AppRoutes />
      </div>
      <DownloadsDialog />
      <LanguageDialog />
      <ToastHost />
    </HashRouter>
  );
}
