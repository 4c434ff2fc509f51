// The active install registry: the jobs being installed right now, page-wide. It holds at
// most three jobs, one per addon and game directory, whatever starts them (a click, a silent
// update, a repository import). Progress reaches listeners at most every 150 ms per job;
// status, step and the ends of the bar go out at once.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { realClock, type Clock } from '../concurrency';
import { asciiLower } from '../names';

export const MAX_CONCURRENT_INSTALLS = 3;
export const PROGRESS_PUBLISH_MS = 150;
export const INSTALL_SETTLED_EVENT = 'brimvaleAddonInstallSettled';

export type JobStatus = 'registered' | 'downloading' | 'installing' | 'completed' | 'error';

export interface InstallJob {
  /** The addon's unique id: its numeric id, or "repo-" and a name for repository imports. */
  id: string;
  /** Game directory + addon identity: what makes two jobs the same job. */
  key: string;
  status: JobStatus;
  progress: number;
  step: string;
  addonId: number | string;
  gameDir: string;
  folderNames: string[];
  [extra: string]: unknown;
}

export interface NewJob {
  id: string;
  /** Identity of the addon inside the game directory: its id, or owner/repo for repository imports. */
  addonKey: string;
  addonId: number | string;
  gameDir: string;
  folderNames: string[];
  [extra: string]: unknown;
}

export type RegisterOutcome = { ok: true; key: string } | { ok: false; reason: 'full' | 'duplicate' };

export interface SettledDetail {
  gameDir: string;
  addonId: number | string;
}

/**
 * A game directory as a comparison key: forward slashes, no trailing slash, ASCII lower case,
 * and the folder of an executable, since pages pass the client's executable as the game path.
 */
export function gameDirKey(gameDir: string | undefined): string {
  return asciiLower(
    String(gameDir ?? '').trim().replace(/\\/g, '/').replace(/\/+/g, '/').replace(/\/$/, '').replace(/\/[^/]*\.exe$/i, ''),
  );
}

export interface InstallRegistryDeps {
  clock?: Clock;
  onSettled?: (detail: SettledDetail) => void;
}

function dispatchSettled(detail: SettledDetail): void {
  if (typeof window === 'undefined' || typeof CustomEvent === 'undefined') return;
  window.dispatchEvent(new CustomEvent(INSTALL_SETTLED_EVENT, { detail }));
}

export type InstallRegistry = ReturnType<typeof createInstallRegistry>;

export function createInstallRegistry(deps: InstallRegistryDeps = {}) {
  const clock = deps.clock ?? realClock;
  const onSettled = deps.onSettled ?? dispatchSettled;
  const store: StoreApi<{ jobs: Record<string, InstallJob> }> = createStore(() => ({ jobs: {} }));
  const current = new Map<string, InstallJob>();
  const timers = new Map<string, unknown>();
  const lastPublished = new Map<string, number>();

  function publish(key: string): void {
    const timer = timers.get(key);
    if (timer !== undefined) clock.clearTimer(timer);
    timers.delete(key);
    const job = current.get(key);
    if (!job) return;
    lastPublished.set(key, clock.now());
    store.setState({ jobs: { ...store.getState().jobs, [key]: { ...job } } });
  }

  return {
    store,

    register(job: NewJob): RegisterOutcome {
      const { addonKey, ...rest } = job;
      const key = `${gameDirKey(job.gameDir)}|${addonKey}`;
      if (current.has(key)) return { ok: false, reason: 'duplicate' };
      if (current.size >= MAX_CONCURRENT_INSTALLS) return { ok: false, reason: 'full' };
      current.set(key, { ...rest, key, status: 'registered', progress: 0, step: '' });
      publish(key);
      return { ok: true, key };
    },

    update(key: string, changes: Partial<Omit<InstallJob, 'key'>>): void {
      const job = current.get(key);
      if (!job) return;
      current.set(key, { ...job, ...changes, key });
      const atOnce =
        changes.status !== undefined ||
        changes.step !== undefined ||
        changes.progress === 0 ||
        Number(changes.progress ?? 0) >= 100;
      if (atOnce) return publish(key);
      if (timers.has(key)) return;
      const wait = Math.max(0, (lastPublished.get(key) ?? Number.NEGATIVE_INFINITY) + PROGRESS_PUBLISH_MS - clock.now());
      timers.set(key, clock.setTimer(() => publish(key), wait));
    },

    remove(key: string): void {
      const job = current.get(key);
      if (!job) return;
      const timer = timers.get(key);
      if (timer !== undefined) clock.clearTimer(timer);
      timers.delete(key);
      lastPublished.delete(key);
      current.delete(key);
      const { [key]: _gone, ...rest } = store.getState().jobs;
      store.setState({ jobs: rest });
      if (current.size === 0) onSettled({ gameDir: job.gameDir, addonId: job.addonId });
    },

    get(key: string): InstallJob | undefined {
      return current.get(key);
    },

    /** Jobs for this game directory, and jobs that name none. */
    jobsFor(gameDir: string): InstallJob[] {
      const wanted = gameDirKey(gameDir);
      return [...current.values()].filter((job) => !job.gameDir || gameDirKey(job.gameDir) === wanted);
    },

    get size(): number {
      return current.size;
    },
  };
}
