// GitHub fingerprints with a short cache: a value is kept 300 s, an empty answer 60 s, and a
// failing call counts as empty, so a rate-limited check does not hammer GitHub.
import type { GithubFingerprint } from '@/native/commands';
import { realClock, type Clock } from '../concurrency';
import type { GithubAccess } from '../github';
import { asciiLower } from '../names';

export const FINGERPRINT_TTL_MS = 300_000;
export const EMPTY_FINGERPRINT_TTL_MS = 60_000;

export interface Fingerprint {
  type: string;
  value: string | null;
}

export type FingerprintFetcher = (owner: string, repo: string, gitRef?: string | null) => Promise<Fingerprint>;

const UNKNOWN: Fingerprint = { type: 'unknown', value: null };

export function createFingerprintCache(deps: { github: Pick<GithubAccess, 'fingerprint'>; clock?: Clock }) {
  const clock = deps.clock ?? realClock;
  const entries = new Map<string, { at: number; value: Fingerprint }>();
  const loads = new Map<string, Promise<Fingerprint>>();

  const fetch: FingerprintFetcher = (owner, repo, gitRef) => {
    const key = asciiLower(`${owner}/${repo}@${gitRef || 'default'}`);
    const entry = entries.get(key);
    if (entry) {
      const ttl = entry.value.value ? FINGERPRINT_TTL_MS : EMPTY_FINGERPRINT_TTL_MS;
      if (clock.now() - entry.at < ttl) return Promise.resolve(entry.value);
    }
    const shared = loads.get(key);
    if (shared) return shared;
    const load = deps.github
      .fingerprint(owner, repo, gitRef || null)
      .then((answer: GithubFingerprint) => ({ type: answer?.type || 'unknown', value: answer?.value || null }))
      .catch((error: unknown) => {
        console.warn(`[Brimvale] GitHub fingerprint of ${owner}/${repo} failed:`, error);
        return UNKNOWN;
      })
      .then((value) => {
        entries.set(key, { at: clock.now(), value });
        loads.delete(key);
        return value;
      });
    loads.set(key, load);
    return load;
  };

  return {
    fetch,
    /** Forgets one repository's fingerprints, or all of them. */
    forget(owner?: string, repo?: string): void {
      const prefix = owner && repo ? asciiLower(`${owner}/${repo}@`) : '';
      for (const key of [...entries.keys()]) if (key.startsWith(prefix)) entries.delete(key);
    },
  };
}
