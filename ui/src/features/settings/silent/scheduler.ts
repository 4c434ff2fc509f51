// The silent-update scheduler: the first pass 1500 ms after it starts, then one pass per
// interval; a pass postponed by manual downloads comes back after the delay it asks for.
// It follows the settings through the "silentAddonUpdatesChanged" window event and stops
// with the user (or the page).
import type { SilentControl } from '@/lib/silentUpdaters';
import type { PassResult } from './pass';
import {
  INTERVALS,
  readSilentEnabled,
  readSilentInterval,
  SILENT_CHANGED_EVENT,
  SILENT_COMPLETED_EVENT,
  type PrefStorage,
  type SilentChangedDetail,
} from './prefs';

export const FIRST_PASS_MS = 1500;
export const SUMMARY_TOAST_MS = 10_000;

export interface SchedulerTimers {
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export type SchedulerState = 'stopped' | 'waiting' | 'running' | 'idle';

export interface SchedulerDeps {
  timers?: SchedulerTimers;
  storage: PrefStorage | null;
  /** Where the settings announce changes and the pass announces its end (the window). */
  events: EventTarget;
  hasUser(): boolean;
  runPass(control: SilentControl): Promise<PassResult>;
  /** Removes the download entries of background updates (ids starting "silent-"). */
  removeSilentDownloads(): void;
  /** The summary of a pass that changed anything. */
  report(result: PassResult): void;
}

const realTimers: SchedulerTimers = {
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export function createSilentScheduler(deps: SchedulerDeps) {
  const timers = deps.timers ?? realTimers;
  let started = false;
  let timer: unknown = null;
  let running: { aborted: boolean } | null = null;
  let dueIn: number | null = null;

  const enabled = () => readSilentEnabled(deps.storage);
  const interval = () => INTERVALS[readSilentInterval(deps.storage)];

  function cancelTimer(): void {
    if (timer !== null) timers.clearTimer(timer);
    timer = null;
    dueIn = null;
  }

  function arm(ms: number): void {
    cancelTimer();
    if (!started) return;
    dueIn = ms;
    timer = timers.setTimer(() => {
      timer = null;
      dueIn = null;
      void pass();
    }, ms);
  }

  function abortRunning(): void {
    if (running) running.aborted = true;
    running = null;
  }

  async function pass(): Promise<void> {
    if (!started || running || !enabled() || !deps.hasUser()) return;
    const control = { aborted: false };
    running = control;
    let result: PassResult;
    try {
      result = await deps.runPass({
        aborted: () => control.aborted,
        yieldToPage: () => new Promise((resolve) => setTimeout(resolve, 0)),
      });
    } catch (error) {
      console.error('[SilentUpdates] Pass failed:', error);
      result = { updated: 0, failed: 0, names: [] };
    }
    if (control.aborted) return;
    running = null;
    if (result.skipped) console.info(`[SilentUpdates] Pass skipped: ${result.skipReason ?? ''}`);
    arm(result.retryAfterMs ?? interval());
    if (result.updated > 0 || result.failed > 0) {
      deps.report(result);
      deps.events.dispatchEvent(
        new CustomEvent(SILENT_COMPLETED_EVENT, { detail: { updated: result.updated, failed: result.failed, names: result.names } }),
      );
    }
  }

  function onChanged(event: Event): void {
    const detail = ((event as CustomEvent<SilentChangedDetail>).detail ?? {}) as SilentChangedDetail;
    if (!detail.enabled) {
      abortRunning();
      cancelTimer();
      deps.removeSilentDownloads();
      return;
    }
    if (detail.intervalChanged) {
      // A pass in flight arms the new interval when it ends.
      if (!running) arm(interval());
      return;
    }
    cancelTimer();
    void pass();
  }

  function onUnload(): void {
    abortRunning();
  }

  return {
    start(): void {
      if (started) return;
      started = true;
      deps.events.addEventListener(SILENT_CHANGED_EVENT, onChanged);
      deps.events.addEventListener('pagehide', onUnload);
      arm(FIRST_PASS_MS);
    },

    stop(): void {
      if (!started) return;
      abortRunning();
      cancelTimer();
      deps.removeSilentDownloads();
      deps.events.removeEventListener(SILENT_CHANGED_EVENT, onChanged);
      deps.events.removeEventListener('pagehide', onUnload);
      started = false;
    },

    /** For tests and diagnostics: what the scheduler does now, and the wait it armed. */
    state(): { state: SchedulerState; dueIn: number | null } {
      if (!started) return { state: 'stopped', dueIn: null };
      if (running) return { state: 'running', dueIn: null };
      return { state: timer !== null ? 'waiting' : 'idle', dueIn };
    },
  };
}

export type SilentScheduler = ReturnType<typeof createSilentScheduler>;
