import { lazy, Suspense, type ReactElement } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { useStore } from 'zustand';
import { Spinner } from '@/components/Spinner';
import { session } from '@/lib/session/currentUser';
import { frameStore } from './frameStore';
import { HomeRedirect } from './HomeRedirect';

// Pages load on demand the first time they are shown.
const LoginPage = lazy(() => import('@/features/auth/LoginPage').then((m) => ({ default: m.LoginPage })));
const NewsPage = lazy(() => import('@/features/news/NewsPage').then((m) => ({ default: m.NewsPage })));
const SettingsPage = lazy(() => import('@/features/settings/SettingsPage').then((m) => ({ default: m.SettingsPage })));
const NotFoundPage = lazy(() => import('./NotFoundPage').then((m) => ({ default: m.NotFoundPage })));
const ServersPage = lazy(() => import('@/features/servers/ServersPage').then((m) => ({ default: m.ServersPage })));
const ServerPage = lazy(() => import('@/features/servers/ServerPage').then((m) => ({ default: m.ServerPage })));

export function AppRoutes() {
  const user = useStore(session, (state) => state.user);
  const initialized = useStore(session, (state) => state.initialized);
  const appVersion = useStore(frameStore, (state) => state.appVersion);
  if (!initialized) return null;

  const signedIn = (page: ReactElement) => (user ? page : <Navigate to="/login" replace />);
  const home = user ? <HomeRedirect user={user} /> : <Navigate to="/login" replace />;

  return (
    <Suspense fallback={<Spinner />}>
      <Routes>
        <Route path="/login" element={user ? <HomeRedirect user={user} /> : <LoginPage />} />
        <Route path="/servers" element={signedIn(<ServersPage />)} />
        <Route path="/news" element={signedIn(<NewsPage />)} />
        <Route path="/settings" element={signedIn(<SettingsPage appVersion={appVersion} />)} />
        <Route path="/server/:serverId" element={signedIn(<ServerPage />)} />
        <Route path="/" element={home} />
        <Route path="*" element={<NotFoundPage />} />
      </Routes>
    </Suspense>
  );
}
