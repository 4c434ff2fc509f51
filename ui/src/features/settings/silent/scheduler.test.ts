import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { SilentControl } from '@/lib/silentUpdaters';
import type { PassResult } from './pass';
import { SILENT_CHANGED_EVENT, SILENT_COMPLETED_EVENT, SILENT_ENABLED_KEY, SILENT_INTERVAL_KEY } from './prefs';
import { createSilentScheduler } from './scheduler';

const MIN = 60_000;

function memoryStorage(initial: Record<string, string> = {}) {
  const values = new Map(Object.entries(initial));
  return {
    getItem: (key: string) => values.get(key) ?? null,
    setItem: (key: string, value: string) => void values.set(key, value),
  };
}

/** A scheduler over fake timers whose passes the test ends by hand. */
function setup(prefs: Record<string, string> = { [SILENT_ENABLED_KEY]: 'true' }) {
  const storage = memoryStorage(prefs);
  const events = new EventTarget();
  const passes: { control: SilentControl; finish: (result?: Partial<PassResult>) => Promise<void> }[] = [];
  let user = true;
  const removeSilentDownloads = vi.fn();
  const report = vi.fn();
  const completed = vi.fn();
  events.addEventListener(SILENT_COMPLETED_EVENT, (event) => completed((event as CustomEvent).detail));
  const scheduler = createSilentScheduler({
    storage,
    events,
    hasUser: () => user,
    removeSilentDownloads,
    report,
    runPass: (control) =>
      new Promise<PassResult>((resolve) => {
        passes.push({
          control,
          finish: async (result = {}) => {
            resolve({ updated: 0, failed: 0, names: [], ...result });
            await vi.advanceTimersByTimeAsync(0);
          },
        });
      }),
  });
  const change = (detail: object) => events.dispatchEvent(new CustomEvent(SILENT_CHANGED_EVENT, { detail }));
  const pass = (index: number) => {
    const found = passes[index];
    if (!found) throw new Error(`pass ${index} never started`);
    return found;
  };
  return { scheduler, storage, passes, pass, removeSilentDownloads, report, completed, change, signOut: () => (user = false) };
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('silent-update scheduler', () => {
  it('runs the first pass after 1500 ms, then one per interval', async () => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1499);
    expect(s.passes).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.scheduler.state().state).toBe('running');
    await s.pass(0).finish();
    expect(s.scheduler.state()).toEqual({ state: 'waiting', dueIn: 30 * MIN });
    await vi.advanceTimersByTimeAsync(30 * MIN - 1);
    expect(s.passes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.passes).toHaveLength(2);
  });

  it('with silent updates off runs nothing until they are switched on, then a pass at once', async () => {
    const s = setup({ [SILENT_ENABLED_KEY]: 'false', [SILENT_INTERVAL_KEY]: '120' });
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(3 * 60 * MIN);
    expect(s.passes).toHaveLength(0);
    s.storage.setItem(SILENT_ENABLED_KEY, 'true');
    s.change({ enabled: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.passes).toHaveLength(1);
    await s.pass(0).finish();
    expect(s.scheduler.state().dueIn).toBe(120 * MIN);
  });

  it('re-arms the timer from the moment the interval changes', async () => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1500);
    await s.pass(0).finish();
    await vi.advanceTimersByTimeAsync(10 * MIN);
    s.storage.setItem(SILENT_INTERVAL_KEY, '15m');
    s.change({ enabled: true, intervalId: '15m', intervalChanged: true });
    await vi.advanceTimersByTimeAsync(15 * MIN - 1);
    expect(s.passes).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.passes).toHaveLength(2);
  });

  it('comes back after the delay a postponed pass asks for', async () => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1500);
    await s.pass(0).finish({ skipped: true, skipReason: 'manual downloads in progress', retryAfterMs: MIN });
    expect(s.scheduler.state().dueIn).toBe(MIN);
    await vi.advanceTimersByTimeAsync(MIN);
    expect(s.passes).toHaveLength(2);
    expect(s.report).not.toHaveBeenCalled();
  });

  it('reports a pass that changed something and announces it', async () => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1500);
    await s.pass(0).finish({ updated: 2, failed: 1, names: ['A', 'B'] });
    expect(s.report).toHaveBeenCalledWith(expect.objectContaining({ updated: 2, failed: 1 }));
    expect(s.completed).toHaveBeenCalledWith({ updated: 2, failed: 1, names: ['A', 'B'] });
  });

  it.each([
    ['switched off', (s: ReturnType<typeof setup>) => s.change({ enabled: false })],
    ['stopped when the user signs out', (s: ReturnType<typeof setup>) => (s.signOut(), s.scheduler.stop())],
  ])('%s: aborts the running pass, removes its downloads and cancels every timer', async (_name, end) => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1500);
    end(s);
    expect(s.pass(0).control.aborted()).toBe(true);
    expect(s.removeSilentDownloads).toHaveBeenCalled();
    await s.pass(0).finish({ updated: 1, names: ['A'] });
    expect(s.report).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(5 * 60 * MIN);
    expect(s.passes).toHaveLength(1);
  });

  it('no longer listens once stopped', async () => {
    const s = setup();
    s.scheduler.start();
    s.scheduler.stop();
    s.change({ enabled: true });
    await vi.advanceTimersByTimeAsync(60 * MIN);
    expect(s.passes).toHaveLength(0);
    expect(s.scheduler.state().state).toBe('stopped');
  });

  it('skips a pass while another one runs', async () => {
    const s = setup();
    s.scheduler.start();
    await vi.advanceTimersByTimeAsync(1500);
    s.change({ enabled: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(s.passes).toHaveLength(1);
  });
});
