import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createStore, type StoreApi } from 'zustand/vanilla';
import { ConnectionMonitor, initialConnectionState, reconnectDelay, type ConnectionState } from './monitor';

describe('reconnect back-off', () => {
  it('waits 2, 4, 8, 16 s, then 30 s for every further attempt', () => {
    expect([1, 2, 3, 4, 5, 6, 9].map(reconnectDelay)).toEqual([2000, 4000, 8000, 16000, 30000, 30000, 30000]);
  });
});

describe('connection monitor', () => {
  let reachable: boolean;
  let checks: number;
  let store: StoreApi<ConnectionState>;
  let monitor: ConnectionMonitor;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    reachable = true;
    checks = 0;
    store = createStore<ConnectionState>(() => initialConnectionState(true));
    monitor = new ConnectionMonitor({
      check: async () => {
        checks += 1;
        if (!reachable) throw new Error('Network Error');
      },
      online: () => true,
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (t) => clearTimeout(t as number),
      setInterval: (run, ms) => setInterval(run, ms),
      clearInterval: (t) => clearInterval(t as number),
      store,
    });
  });

  afterEach(() => {
    monitor.stop();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('checks after 1 s and every 15 s; an unreachable service reconnects on the back-off until it answers', async () => {
    monitor.start();
    await vi.advanceTimersByTimeAsync(1000);
    expect(checks).toBe(1);
    expect(store.getState().isConnected).toBe(true);

    reachable = false;
    // The periodic check at 15 s.
    await vi.advanceTimersByTimeAsync(14000);
    expect(checks).toBe(2);
    expect(store.getState()).toMatchObject({ isConnected: false, isReconnecting: true, reconnectAttempts: 0 });

    // Attempts at +2 s, +4 s, +8 s after each other.
    const attemptsAfter = async (ms: number) => {
      await vi.advanceTimersByTimeAsync(ms);
      return store.getState().reconnectAttempts;
    };
    expect(await attemptsAfter(1999)).toBe(0);
    expect(await attemptsAfter(1)).toBe(1);
    expect(await attemptsAfter(4000)).toBe(2);
    expect(await attemptsAfter(8000)).toBe(3);

    reachable = true;
    await vi.advanceTimersByTimeAsync(16000);
    expect(store.getState()).toEqual({ isConnected: true, isReconnecting: false, reconnectAttempts: 0, lastError: null });
  });

  it('reconnects on request failures that look like network failures only', async () => {
    monitor.start();
    monitor.reportRequestFailure({ response: { status: 404 } });
    monitor.reportRequestFailure({ name: 'CanceledError', code: 'ERR_CANCELED' });
    expect(store.getState().isReconnecting).toBe(false);
    monitor.reportRequestFailure({ response: { status: 503 } });
    expect(store.getState()).toMatchObject({ isConnected: false, isReconnecting: true });
    await vi.advanceTimersByTimeAsync(2000);
    expect(store.getState().isConnected).toBe(true);
  });

  it('runs one check at a time; a check asked for meanwhile answers the current state', async () => {
    let release: () => void = () => undefined;
    const slow = new ConnectionMonitor({
      check: () => new Promise<void>((resolve) => {
        checks += 1;
        release = resolve;
      }),
      online: () => true,
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (t) => clearTimeout(t as number),
      setInterval: (run, ms) => setInterval(run, ms),
      clearInterval: (t) => clearInterval(t as number),
      store,
    });
    const first = slow.checkNow();
    expect(await slow.checkNow()).toBe(true);
    expect(checks).toBe(1);
    release();
    expect(await first).toBe(true);
  });

  it('the browser going offline reconnects at once', () => {
    monitor.start();
    monitor.browserOffline();
    expect(store.getState()).toMatchObject({ isConnected: false, isReconnecting: true, lastError: 'Network Error' });
  });
});
