import { describe, expect, it } from 'vitest';
import { activeCount, activeDownloads, createDownloadsList, type FinishedDownload } from './downloadsList';
import { formatBytes, formatRemaining, progressLine } from './format';

/** A list with a hand-driven clock and timers, and a memory storage. */
function harness(stored?: unknown) {
  let clock = 1_000_000;
  const timers: { at: number; run: () => void }[] = [];
  const storage = new Map<string, string>();
  if (stored !== undefined) storage.set('brimvaleFinishedDownloads', JSON.stringify(stored));
  const list = createDownloadsList({
    now: () => clock,
    setTimer: (run, ms) => {
      const timer = { at: clock + ms, run };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => timers.splice(timers.indexOf(timer as never), 1),
    storage: { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v) },
  });
  const advance = (ms: number) => {
    clock += ms;
    for (const timer of timers.filter((t) => t.at <= clock)) {
      timers.splice(timers.indexOf(timer), 1);
      timer.run();
    }
  };
  const saved = () => JSON.parse(storage.get('brimvaleFinishedDownloads') ?? 'null') as FinishedDownload[] | null;
  return { list, advance, saved, state: () => list.store.getState(), now: () => clock };
}

describe('downloads list', () => {
  it('adds with defaults and counts only active downloads', () => {
    const { list, state, now } = harness();
    list.addDownload('a', { name: 'Bagger' });
    list.addDownload('b', { name: 'Quester', status: 'installing', startTime: 5 });
    list.addDownload('c', { name: 'Broken', status: 'error' });
    expect(state().downloads.a).toMatchObject({ id: 'a', status: 'downloading', startTime: now(), progress: 0, type: 'addon' });
    expect(activeCount(state())).toBe(2);
    expect(activeDownloads(state()).map((d) => d.id)).toEqual(['b', 'a']);
  });

  it('publishes merged updates in batches at most every 150 ms', () => {
    const { list, state, advance } = harness();
    list.addDownload('a', { name: 'Bagger' });
    list.updateDownload('a', { progress: 10, downloadedBytes: 100 });
    list.updateDownload('a', { progress: 20 });
    expect(state().downloads.a?.progress).toBe(0);
    advance(0);
    expect(state().downloads.a).toMatchObject({ progress: 20, downloadedBytes: 100 });
    list.updateDownload('a', { progress: 30 });
    advance(149);
    expect(state().downloads.a?.progress).toBe(20);
    advance(1);
    expect(state().downloads.a?.progress).toBe(30);
  });

  it('completing takes the latest changes, fills gaps from the fallback and persists newest first', () => {
    const { list, state, saved } = harness();
    list.addDownload('a', { name: 'Bagger', serverName: 'Nordrassil' });
    list.updateDownload('a', { image: 'https://img/bagger.png' });
    list.completeDownload('a', { name: 'ignored', image: 'also ignored' });
    list.completeDownload('ghost', { name: 'From fallback' });
    expect(state().downloads).toEqual({});
    const [ghost, bagger] = state().finished;
    expect(bagger).toMatchObject({ name: 'Bagger', serverName: 'Nordrassil', image: 'https://img/bagger.png', status: 'completed' });
    expect(bagger?.id).toMatch(/^a-finished-\d+$/);
    expect(ghost).toMatchObject({ name: 'From fallback', serverName: 'Unknown', image: 'public/default-image.jpg' });
    expect(saved()).toEqual(state().finished);
  });

  it('keeps 20 finished downloads, dropping the oldest', () => {
    const old = Array.from({ length: 20 }, (_, i) => ({ id: `old-${i}`, name: `Old ${i}`, status: 'completed' }));
    const { list, state, saved } = harness(old);
    expect(state().finished).toHaveLength(20);
    list.completeDownload('new', { name: 'New' });
    expect(state().finished).toHaveLength(20);
    expect(state().finished[0]?.name).toBe('New');
    expect(state().finished.at(-1)?.id).toBe('old-18');
    expect(saved()).toHaveLength(20);
  });

  it('removes entries and history; a late update of a removed download is dropped', () => {
    const { list, state, advance, saved } = harness([{ id: 'f1', name: 'One' }, { id: 'f2', name: 'Two' }]);
    list.addDownload('a');
    list.updateDownload('a', { progress: 50 });
    list.removeDownload('a');
    advance(200);
    expect(state().downloads).toEqual({});
    list.removeFinishedDownload('f1');
    expect(saved()?.map((f) => f.id)).toEqual(['f2']);
    list.clearFinishedDownloads();
    expect(saved()).toEqual([]);
  });

  it('ignores a damaged stored history', () => {
    expect(harness({ not: 'a list' }).state().finished).toEqual([]);
    expect(harness([null, 3, { id: 'ok' }]).state().finished.map((f) => f.id)).toEqual(['ok']);
  });
});

describe('download figures', () => {
  const t = (key: string, params?: Record<string, unknown>) => `${key.split('.').pop()}${params ? JSON.stringify(params) : ''}`;

  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.5 KB'],
    [1048576 * 2.345, '2.35 MB'],
    [1073741824 * 3, '3 GB'],
    [1073741824 * 2048, '2048 GB'],
  ])('formatBytes(%d) = %s', (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  it.each([
    [null, 'calculating'],
    [Infinity, 'calculating'],
    [12.4, 'secondsRemaining{"seconds":12}'],
    [59.6, 'minutesRemaining{"minutes":1,"seconds":0}'],
    [185, 'minutesRemaining{"minutes":3,"seconds":5}'],
  ])('remaining %s -> %s', (seconds, text) => {
    expect(formatRemaining(seconds, t)).toBe(text);
  });

  it('shows sizes, speed and time left when the size is known, else the percentage', () => {
    const base = { id: 'a', type: 'addon' as const, name: 'A', status: 'downloading' as const, startTime: 0 };
    expect(progressLine({ ...base, progress: 42.4 }, 5000, t)).toBe('42%');
    expect(progressLine({ ...base, progress: 50, downloadedBytes: 1048576, totalBytes: 2097152 }, 2000, t)).toBe(
      '1 MB / 2 MB • 512 KB/s • secondsRemaining{"seconds":2}',
    );
    expect(progressLine({ ...base, progress: 0, downloadedBytes: 0, totalBytes: 2048 }, 0, t)).toBe(
      '0 B / 2 KB • calculating • calculating',
    );
  });
});
