import { useEffect, useState } from 'react';
import { Navigate } from 'react-router';
import { Spinner } from '@/components/Spinner';
import type { StoredUser } from '@/native/commands';
import { loadUserServers } from '@/lib/session/userServers';
import { resolveHomeTarget } from './homeTarget';

// Sends a known user to the start page chosen in the settings. Guests' servers come from the
// guest session, so a guest without a token may still start on a server page.
export function HomeRedirect({ user }: { user: StoredUser }) {
  const [target, setTarget] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    resolveHomeTarget({ storage: localStorage, fetchServers: () => loadUserServers(user) }).then((route) => {
      if (live) setTarget(route);
    });
    return () => {
      live = false;
    };
  }, [user]);

  if (target === null) return <Spinner />;
  return <Navigate to={target} replace />;
}
