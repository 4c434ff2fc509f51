// Small concurrency helpers: a bounded parallel map that keeps input order, the page-wide
// install lock, and the clock the engine waits on (injected so that tests drive time).

export interface Clock {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(timer: unknown): void;
}

export const realClock: Clock = {
  now: () => Date.now(),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (timer) => clearTimeout(timer as ReturnType<typeof setTimeout>),
};

export function sleep(clock: Clock, ms: number): Promise<void> {
  return new Promise((resolve) => {
    clock.setTimer(resolve, ms);
  });
}

/** Runs `work` over `items` with at most `limit` at a time; results in input order. */
export async function mapLimit<T, R>(items: readonly T[], limit: number, work: (item: T, index: number) => Promise<R>): Promise<R[]> {
  const results = new Array<R>(items.length);
  let next = 0;
  async function worker(): Promise<void> {
    while (next < items.length) {
      const index = next;
      next += 1;
      results[index] = await work(items[index] as T, index);
    }
  }
  await Promise.all(Array.from({ length: Math.min(Math.max(1, limit), items.length) }, worker));
  return results;
}

/**
 * One chain: each critical section starts only after the previous one has ended, whether it
 * failed or not.
 */
export class InstallLock {
  private tail: Promise<unknown> = Promise.resolve();
  private depth = 0;

  run<T>(section: () => Promise<T>): Promise<T> {
    const result = this.tail.then(async () => {
      this.depth += 1;
      try {
        return await section();
      } finally {
        this.depth -= 1;
      }
    });
    this.tail = result.catch(() => undefined);
    return result;
  }

  /** True while a section runs (for diagnostics and tests). */
  get busy(): boolean {
    return this.depth > 0;
  }
}
