// The heartbeat's real dependencies: the web service, the core and the current user.
import { startAppHeartbeat } from '@/lib/heartbeat';
import { currentUser } from '@/lib/session/currentUser';
import { isGuestUser } from '@/lib/session/userServers';
import { installationId, sendHeartbeat } from '@/lib/webService';
import { whenNativeReady } from '@/native/native';

export function startHeartbeat(): () => void {
  return startAppHeartbeat({
    send: (body) => sendHeartbeat(body),
    installationId: async () => installationId(await whenNativeReady()),
    appInfo: async () => (await whenNativeReady()).getAppVersion(),
    userId: async () => {
      // The stored user is the one the core keeps; the page's current user decides guest or not.
      const user = currentUser();
      if (!user || isGuestUser(user)) return undefined;
      const stored = await (await whenNativeReady()).retrieveUser();
      return stored.success && stored.user && !isGuestUser(stored.user) ? stored.user.id : undefined;
    },
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (timer) => window.clearTimeout(timer as number),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (timer) => window.clearInterval(timer as number),
  });
}
