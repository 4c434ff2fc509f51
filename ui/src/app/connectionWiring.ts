// Starts the connection monitor for the page: its health check against the web service, the
// browser's online/offline events and the failures of the page's HTTP client.
import { isAxiosError } from 'axios';
import { ConnectionMonitor } from '@/lib/connection/monitor';
import { http } from '@/lib/httpClient';
import { checkServiceHealth } from '@/lib/webService';

const CONNECTION_ERROR_EVENT = 'connection-error';
let hookInstalled = false;

/** Every failed request of the page's HTTP client is announced (and still fails for its caller). */
export function installConnectionHook(): void {
  if (hookInstalled) return;
  hookInstalled = true;
  http.interceptors.response.use(undefined, (error: unknown) => {
    const quiet = isAxiosError(error) && error.config?.skipConnectionReport;
    if (!quiet) window.dispatchEvent(new CustomEvent(CONNECTION_ERROR_EVENT, { detail: error }));
    return Promise.reject(error);
  });
}

export function startConnectionMonitor(): () => void {
  installConnectionHook();
  const monitor = new ConnectionMonitor({
    check: checkServiceHealth,
    online: () => navigator.onLine !== false,
    setTimeout: (run, ms) => window.setTimeout(run, ms),
    clearTimeout: (timer) => window.clearTimeout(timer as number),
    setInterval: (run, ms) => window.setInterval(run, ms),
    clearInterval: (timer) => window.clearInterval(timer as number),
  });
  const onError = (event: Event) => monitor.reportRequestFailure((event as CustomEvent).detail);
  const onOffline = () => monitor.browserOffline();
  const onOnline = () => void monitor.browserOnline();
  window.addEventListener(CONNECTION_ERROR_EVENT, onError);
  window.addEventListener('offline', onOffline);
  window.addEventListener('online', onOnline);
  monitor.start();
  return () => {
    monitor.stop();
    window.removeEventListener(CONNECTION_ERROR_EVENT, onError);
    window.removeEventListener('offline', onOffline);
    window.removeEventListener('online', onOnline);
  };
}
