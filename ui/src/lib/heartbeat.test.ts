import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { HeartbeatBody } from '@/lib/webService';
import { Heartbeat, HEARTBEAT_INTERVAL_MS, retryDelay, type HeartbeatDeps } from './heartbeat';

describe('heartbeat', () => {
  let sent: HeartbeatBody[];
  let answers: boolean[];
  let userId: string | number | undefined;

  function heartbeat(overrides: Partial<HeartbeatDeps> = {}) {
    return new Heartbeat({
      send: async (body) => {
        sent.push(body);
        if (answers.shift() === false) throw new Error('Network Error');
        return { success: true };
      },
      installationId: async () => 'uuid-1',
      appInfo: async () => ({ version: '2.0.4', platform: 'linux' }),
      userId: async () => userId,
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (t) => clearTimeout(t as number),
      setInterval: (run, ms) => setInterval(run, ms),
      clearInterval: (t) => clearInterval(t as number),
      ...overrides,
    });
  }

  beforeEach(() => {
    vi.useFakeTimers();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    sent = [];
    answers = [];
    userId = undefined;
  });

  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it('beats at once and every 45 s, with the user id only for a signed-in user', async () => {
    const beat = heartbeat();
    beat.start();
    beat.start();
    await vi.advanceTimersByTimeAsync(0);
    expect(sent).toEqual([{ uuid: 'uuid-1', app_version: '2.0.4', platform: 'linux' }]);
    userId = 42;
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS);
    expect(sent[1]).toEqual({ uuid: 'uuid-1', app_version: '2.0.4', platform: 'linux', user_id: 42 });
    beat.stop();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS * 2);
    expect(sent).toHaveLength(2);
  });

  it('retries a failed beat after 1, 2 and 4 s, then waits for the next interval', async () => {
    expect([0, 1, 2, 5, 9].map(retryDelay)).toEqual([1000, 2000, 4000, 30000, 30000]);
    answers = [false, false, false, false];
    const beat = heartbeat();
    beat.start();
    const sentAt: number[] = [];
    for (const step of [0, 1000, 2000, 4000]) {
      await vi.advanceTimersByTimeAsync(step);
      sentAt.push(sent.length);
    }
    expect(sentAt).toEqual([1, 2, 3, 4]);
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS - 7000 - 1);
    expect(sent).toHaveLength(4);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent).toHaveLength(5);
    beat.stop();
  });

  it('skips beats without an installation id', async () => {
    const beat = heartbeat({ installationId: async () => undefined });
    beat.start();
    await vi.advanceTimersByTimeAsync(HEARTBEAT_INTERVAL_MS);
    expect(sent).toEqual([]);
    beat.stop();
  });
});
