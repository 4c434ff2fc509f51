import { lazy, Suspense, type ReactElement } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import { useStore } from 'zustand';
import { Spinner } from '@/components/Spinner';
import { HomeRedirect } from './HomeRedirect';
import { session } from './session';

// Pages load on demand the first time they are shown.
const LoginPage = lazy(() => import('@/features/auth/LoginPage').then((m) => ({ default: m.LoginPage })));
const NotFoundPage = lazy(() => import('./NotFoundPage').then((m) => ({ default: m.NotFoundPage })));
const PendingPage = lazy(() => import('./PendingPage').then((m) => ({ default: m.PendingPage })));

export function AppRoutes() {
  const user = useStore(session, (state) => state.user);
  const initialized = useStore(session, (state) => state.initialized);
  if (!initialized) return null;

  const signedIn = (page: ReactElement) => (user ? page : <Navigate to="/login" replace />);
  const home = user ? <HomeRedirect user={user} /> : <Navigate to="/login" replace />;

  return (
    <Suspense fallback={<Spinner />}>
      <Routes>
        <Route path="/login" element={user ? <HomeRedirect user={user} /> : <LoginPage />} />
        <Route path="/servers" element={signedIn(<PendingPage name="servers" />)} />
        <Route path="/news" element={signedIn(<PendingPage name="news" />)} />
        <Route path="/settings" element={signedIn(<PendingPage name="settings" />)} />
        <Route path="/server/:serverId" element={<PendingPage name="server" />} />
        <Route path="/" element={home} />
        <Route path="*" element={<NotFoundPage />} />
      </Routes>
    </Suspense>
  );
}
