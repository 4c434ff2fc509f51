import { useEffect, useState } from 'react';
import { Navigate } from 'react-router';
import { Spinner } from '@/components/Spinner';
import type { StoredUser } from '@/native/commands';
import { whenNativeReady } from '@/native/native';
import { http } from '@/lib/httpClient';
import { getBackendUrl } from '@/lib/webServiceBase';
import { resolveHomeTarget, serverList, type ServerEntry } from './homeTarget';

/** The user's servers from the web service (needs the stored token). */
async function fetchUserServers(user: StoredUser): Promise<ServerEntry[]> {
  const native = await whenNativeReady();
  const token = await native.retrieveToken();
  if (!token.success || !token.token) throw new Error('No token');
  const base = await getBackendUrl();
  const response = await http.get<{ meta?: { user_servers?: unknown } }>(
    `${base}/wp-json/wp/v2/users/${encodeURIComponent(String(user.id))}`,
    { headers: { Authorization: `Bearer ${token.token}` } },
  );
  return serverList(response.data?.meta?.user_servers);
}

// Sends a known user to the start page chosen in the settings.
export function HomeRedirect({ user }: { user: StoredUser }) {
  const [target, setTarget] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    resolveHomeTarget({ storage: localStorage, fetchServers: () => fetchUserServers(user) }).then((route) => {
      if (live) setTarget(route);
    });
    return () => {
      live = false;
    };
  }, [user]);

  if (target === null) return <Spinner />;
  return <Navigate to={target} replace />;
}
