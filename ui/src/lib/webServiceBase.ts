// The web service's base address: asked from the core once and kept for the page's
// lifetime. Concurrent first requests share one question; a failure is retried next time.
import { DEFAULT_BACKEND_URL } from './config';
import type { NativeFacade } from '@/native/facade';
import { isNativeReady, whenNativeReady } from '@/native/native';
import { setWebServiceAddress } from './remoteDomains';

let known: string | undefined;
let inFlight: Promise<string> | undefined;

function trimSlashes(url: string): string {
  return url.replace(/\/+$/, '');
}

export async function fetchBackendUrl(native: Pick<NativeFacade, 'getConfig'>): Promise<string> {
  const config = await native.getConfig();
  return trimSlashes(config.BACKEND_URL || DEFAULT_BACKEND_URL);
}

/** The base address without trailing slashes. */
export function getBackendUrl(): Promise<string> {
  if (known) return Promise.resolve(known);
  if (!isNativeReady()) {
    return Promise.reject(new Error('Native bridge is not ready. Configuration cannot be retrieved.'));
  }
  inFlight ??= whenNativeReady()
    .then(fetchBackendUrl)
    .then((url) => {
      known = url;
      setWebServiceAddress(url);
      return url;
    })
    .catch((error: unknown) => {
      console.error('Error retrieving config:', error);
      throw error;
    })
    .finally(() => {
      inFlight = undefined;
    });
  return inFlight;
}

/** The address if it is already known (for synchronous uses such as image addresses). */
export function knownBackendUrl(): string | undefined {
  return known;
}
