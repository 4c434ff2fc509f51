import { describe, expect, it } from 'vitest';
import { createCatalogAccess } from './catalog';
import { createFingerprintCache } from './fingerprints';
import type { CatalogAddon } from '../model';
import { FakeClock, settle } from '../testing/fakeBridge';
import { quietLogs } from '../testing/harness';
import type { AddonWebService, CatalogPageQuery } from './webService';

quietLogs();

const record = (id: number) => ({ id, title: `A${id}`, custom_fields: {} }) as CatalogAddon;

/** A service whose page answers wait until the test releases them, in any order. */
function heldService(total: number) {
  const waiting: { query: CatalogPageQuery; expansion: string; release: () => void }[] = [];
  const lookups: number[] = [];
  const service: AddonWebService = {
    fetchAddonsPage: (expansion, query) =>
      new Promise((resolve) => {
        const start = (query.page - 1) * query.perPage;
        const records = Array.from({ length: Math.max(0, Math.min(query.perPage, total - start)) }, (_, i) => record(start + i + 1));
        waiting.push({
          expansion,
          query,
          release: () => resolve({ records, total, totalPages: Math.ceil(total / query.perPage) }),
        });
      }),
    fetchAddon: async (_expansion, id) => {
      lookups.push(id);
      return id === 404 ? null : record(id);
    },
    reportAddonEvent: async () => undefined,
    mediaUrl: () => undefined,
  };
  return { service, waiting, lookups };
}

describe('catalogue access', () => {
  it('loads a whole catalogue 100 a page, four pages at a time, in page order', async () => {
    const { service, waiting } = heldService(950);
    const catalog = createCatalogAccess({ service, clock: new FakeClock() });
    const loading = catalog.fetchFullCatalog('wotlk');
    await settle();
    expect(waiting.map((w) => w.query.page)).toEqual([1]);
    waiting.shift()?.release();
    await settle();
    expect(waiting.map((w) => [w.query.page, w.query.perPage, w.query.orderBy, w.query.order])).toEqual([
      [2, 100, 'installs', 'desc'],
      [3, 100, 'installs', 'desc'],
      [4, 100, 'installs', 'desc'],
      [5, 100, 'installs', 'desc'],
    ]);
    // Answers arriving in reverse order still concatenate in page order.
    for (let batch = waiting.splice(0); batch.length > 0; batch = waiting.splice(0)) {
      expect(batch.length).toBeLessThanOrEqual(4);
      batch.reverse().forEach((w) => w.release());
      await settle();
    }
    const records = await loading;
    expect(records.map((r) => r.id)).toEqual(Array.from({ length: 950 }, (_, i) => i + 1));
  });

  it('shares identical loads in flight and caches pages for 300 s', async () => {
    const clock = new FakeClock();
    const { service, waiting } = heldService(30);
    const catalog = createCatalogAccess({ service, clock });
    const first = catalog.fetchCatalogPage('wotlk', 1, 'bag');
    const second = catalog.fetchCatalogPage('wotlk', 1, 'bag');
    const withSignal = catalog.fetchCatalogPage('wotlk', 1, 'bag', [], 20, 'installs', 'desc', new AbortController().signal);
    await settle();
    expect(waiting).toHaveLength(2);
    waiting.forEach((w) => w.release());
    expect(await first).toBe(await second);
    expect((await withSignal).totalCount).toBe(30);
    await catalog.fetchCatalogPage('wotlk', 1, 'bag');
    expect(waiting).toHaveLength(2);
    await clock.advance(300_000);
    void catalog.fetchCatalogPage('wotlk', 1, 'bag');
    await settle();
    expect(waiting).toHaveLength(3);
  });

  it('clears one expansion (not its 404 answers); a load begun before the clear does not refill it', async () => {
    const clock = new FakeClock();
    const { service, waiting, lookups } = heldService(5);
    const catalog = createCatalogAccess({ service, clock });
    const loading = catalog.fetchFullCatalog('tbc');
    await settle();
    catalog.clear('tbc');
    waiting[0]?.release();
    await loading;
    expect(catalog.cachedFullCatalog('tbc')).toBeUndefined();

    expect(await catalog.fetchAddonById('tbc', 404)).toBeNull();
    catalog.clear('tbc');
    expect(await catalog.fetchAddonById('tbc', 404)).toBeNull();
    expect(lookups).toEqual([404]);
    await clock.advance(1_800_000);
    await catalog.fetchAddonById('tbc', 404);
    expect(lookups).toEqual([404, 404]);
  });
});

describe('fingerprint cache', () => {
  it('keeps a value 300 s and an empty or failed answer 60 s', async () => {
    const clock = new FakeClock();
    const answers: (string | null | Error)[] = ['abc1234', null, new Error('rate limited'), 'def5678'];
    const asked: (string | null)[] = [];
    const cache = createFingerprintCache({
      clock,
      github: {
        fingerprint: async (_o, _r, ref) => {
          asked.push(ref);
          const next = answers.shift();
          if (next instanceof Error) throw next;
          return { type: next ? 'commit' : 'unknown', value: next as string };
        },
      },
    });
    expect(await cache.fetch('o', 'r', 'main')).toEqual({ type: 'commit', value: 'abc1234' });
    await clock.advance(299_000);
    expect((await cache.fetch('O', 'R', 'main')).value).toBe('abc1234');
    expect(await cache.fetch('o', 'r', null)).toEqual({ type: 'unknown', value: null });
    await clock.advance(60_000);
    expect(await cache.fetch('o', 'r', null)).toEqual({ type: 'unknown', value: null });
    await clock.advance(60_000);
    expect((await cache.fetch('o', 'r', null)).value).toBe('def5678');
    expect(asked).toEqual(['main', null, null, null]);
  });
});
