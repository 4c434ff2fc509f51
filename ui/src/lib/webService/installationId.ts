// The installation id the heartbeat sends: kept by the core; when the core has none, the page
// makes a random version-4 UUID and asks the core to keep it.
import type { NativeFacade } from '@/native/facade';

export async function installationId(native: Pick<NativeFacade, 'retrieveUuid' | 'storeUuid'>): Promise<string | undefined> {
  const answer = await native.retrieveUuid();
  if (answer.success && answer.uuid) return answer.uuid;
  const uuid = globalThis.crypto?.randomUUID?.();
  if (!uuid) return undefined;
  try {
    await native.storeUuid(uuid);
  } catch (error) {
    console.warn('[Brimvale] Could not keep the installation id:', error);
  }
  return uuid;
}
