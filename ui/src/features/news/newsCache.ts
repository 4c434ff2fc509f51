// News pages kept for 10 minutes in memory and in the session storage (so a reload of the
// page finds them, a restart of the program does not). At most 12 pages; the ones expiring
// first make room.
export const NEWS_CACHE_TTL_MS = 600000;
export const NEWS_CACHE_MAX = 12;

interface Entry<T> {
  expiresAt: number;
  value: T;
}

export function newsCacheKey(page: number, perPage: number, excludedCategory: number): string {
  return `page:${page}:${perPage}:ex${excludedCategory}`;
}

export class NewsCache<T> {
  private readonly entries = new Map<string, Entry<T>>();

  constructor(
    private readonly storageKey: string,
    private readonly storage: Pick<Storage, 'getItem' | 'setItem'> | null,
    private readonly now: () => number = Date.now,
  ) {
    this.load();
  }

  private load(): void {
    try {
      const raw = JSON.parse(this.storage?.getItem(this.storageKey) ?? '{}') as Record<string, Entry<T>>;
      for (const [key, entry] of Object.entries(raw ?? {})) {
        if (entry && typeof entry.expiresAt === 'number' && entry.expiresAt > this.now()) this.entries.set(key, entry);
      }
    } catch {
      // an unreadable cache is an empty one
    }
  }

  private save(): void {
    try {
      this.storage?.setItem(this.storageKey, JSON.stringify(Object.fromEntries(this.entries)));
    } catch {
      // the memory copy still serves
    }
  }

  get(key: string): T | undefined {
    const entry = this.entries.get(key);
    if (!entry) return undefined;
    if (entry.expiresAt <= this.now()) {
      this.entries.delete(key);
      this.save();
      return undefined;
    }
    return entry.value;
  }

  set(key: string, value: T): void {
    const now = this.now();
    for (const [k, entry] of this.entries) if (entry.expiresAt <= now) this.entries.delete(k);
    this.entries.set(key, { expiresAt: now + NEWS_CACHE_TTL_MS, value });
    if (this.entries.size > NEWS_CACHE_MAX) {
      const byExpiry = [...this.entries].sort((a, b) => a[1].expiresAt - b[1].expiresAt);
      for (const [k] of byExpiry.slice(0, this.entries.size - NEWS_CACHE_MAX)) this.entries.delete(k);
    }
    this.save();
  }
}
