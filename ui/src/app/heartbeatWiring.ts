// The heartbeat's real dependencies: the web service, the core and the current user.
import { startAppHeartbeat } from '@/lib/heartbeat';
import { isGuestUser } from '@/lib/session/userServers';
import { installationId, sendHeartbeat } from '@/lib/webService';
import { whenNativeReady } from '@/native/native';

export function startHeartbeat(): () => void {
  return startAppHeartbeat({
    send: (body) => sendHeartbeat(body),
    installationId: async () => installationId(await whenNativeReady()),
    appInfo: async () => (await whenNativeReady()).getAppVersion(),
    // The core's stored user (known before the page has decided who is signed in); never for guests.
    userId: async () => {
      const native = await whenNativeReady();
      const guest = await native.checkGuestMode().catch(() => null);
      if (guest?.isGuest) return undefined;
      const stored = await native.retrieveUser();
      return stored.success && stored.user && !isGuestUser(stored.user) ? stored.user.id : undefined;
    },
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (timer) => window.clearTimeout(timer as number),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (timer) => window.clearInterval(timer as number),
  });
}
