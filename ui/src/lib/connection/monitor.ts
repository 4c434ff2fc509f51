// The connection monitor: is the web service reachable? A health check runs 1 s after start
// and then every 15 s; a failed check, the browser going offline or a request failure that
// looks like a network failure switches to reconnecting, which retries after 2, 4, 8, 16 and
// then every 30 s until a check succeeds. Only one check runs at a time.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { isNetworkFailure } from './networkFailure';

export const FIRST_CHECK_MS = 1000;
export const CHECK_INTERVAL_MS = 15000;

export interface ConnectionState {
  isConnected: boolean;
  isReconnecting: boolean;
  reconnectAttempts: number;
  lastError: string | null;
}

export function initialConnectionState(online = true): ConnectionState {
  return { isConnected: online, isReconnecting: false, reconnectAttempts: 0, lastError: null };
}

export const connectionStore = createStore<ConnectionState>(() =>
  initialConnectionState(typeof navigator === 'undefined' ? true : navigator.onLine !== false),
);

/** Wait before reconnect attempt n (1-based): 2 s doubled each time, at most 30 s. */
export function reconnectDelay(attempt: number): number {
  return Math.min(2000 * 2 ** (attempt - 1), 30000);
}

export interface MonitorDeps {
  /** Resolves when the web service answered (any status), rejects otherwise. */
  check: () => Promise<void>;
  online: () => boolean;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (timer: unknown) => void;
  setInterval: (run: () => void, ms: number) => unknown;
  clearInterval: (timer: unknown) => void;
  store?: StoreApi<ConnectionState>;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : 'Network Error';
}

export class ConnectionMonitor {
  private readonly store: StoreApi<ConnectionState>;
  private inFlight: Promise<boolean> | null = null;
  private firstTimer: unknown = null;
  private interval: unknown = null;
  private reconnectTimer: unknown = null;
  private stopped = true;
  private lastFailure = 'Network Error';

  constructor(private readonly deps: MonitorDeps) {
    this.store = deps.store ?? connectionStore;
  }

  start(): void {
    if (!this.stopped) return;
    this.stopped = false;
    this.firstTimer = this.deps.setTimeout(() => void this.periodicCheck(), FIRST_CHECK_MS);
    this.interval = this.deps.setInterval(() => void this.periodicCheck(), CHECK_INTERVAL_MS);
  }

  stop(): void {
    this.stopped = true;
    for (const timer of [this.firstTimer, this.reconnectTimer]) if (timer !== null) this.deps.clearTimeout(timer);
    if (this.interval !== null) this.deps.clearInterval(this.interval);
    this.firstTimer = this.interval = this.reconnectTimer = null;
  }

  get checking(): boolean {
    return this.inFlight !== null;
  }

  /** One health check; while one runs, answers the current state instead of starting another. */
  checkNow(): Promise<boolean> {
    if (this.inFlight) return Promise.resolve(this.store.getState().isConnected);
    const run = async (): Promise<boolean> => {
      if (!this.deps.online()) throw new Error('Network Error');
      await this.deps.check();
      return true;
    };
    this.inFlight = run()
      .catch((error: unknown) => {
        console.warn('[Connection] Health check failed:', error);
        this.lastFailure = messageOf(error);
        return false;
      })
      .finally(() => {
        this.inFlight = null;
      });
    return this.inFlight;
  }

  private connected(): void {
    if (this.reconnectTimer !== null) this.deps.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = null;
    this.store.setState({ isConnected: true, isReconnecting: false, reconnectAttempts: 0, lastError: null });
  }

  async periodicCheck(): Promise<void> {
    if (this.stopped || this.inFlight) return;
    const ok = await this.checkNow();
    if (this.stopped) return;
    const state = this.store.getState();
    if (ok) {
      if (!state.isConnected || state.isReconnecting) this.connected();
    } else if (state.isConnected || !state.isReconnecting) {
      this.startReconnecting(this.lastFailure);
    }
  }

  /** Enters reconnecting (a no-op when already there). */
  startReconnecting(reason: string): void {
    if (this.stopped) return;
    const state = this.store.getState();
    if (state.isReconnecting) return;
    this.store.setState({ isConnected: false, isReconnecting: true, lastError: reason });
    this.scheduleAttempt(state.reconnectAttempts + 1);
  }

  private scheduleAttempt(attempt: number): void {
    if (this.reconnectTimer !== null) this.deps.clearTimeout(this.reconnectTimer);
    this.reconnectTimer = this.deps.setTimeout(() => {
      this.reconnectTimer = null;
      void this.attempt(attempt);
    }, reconnectDelay(attempt));
  }

  private async attempt(attempt: number): Promise<void> {
    if (this.stopped) return;
    if (this.inFlight) {
      this.scheduleAttempt(attempt);
      return;
    }
    const ok = await this.checkNow();
    if (this.stopped) return;
    if (ok) {
      this.connected();
      return;
    }
    this.store.setState({ reconnectAttempts: attempt, lastError: this.lastFailure });
    // A periodic check may have ended reconnecting meanwhile.
    if (this.store.getState().isReconnecting) this.scheduleAttempt(attempt + 1);
  }

  /** A failed request of the page's HTTP client. */
  reportRequestFailure(error: unknown): void {
    if (isNetworkFailure(error)) this.startReconnecting(messageOf(error));
  }

  browserOffline(): void {
    this.startReconnecting('Network Error');
  }

  async browserOnline(): Promise<void> {
    await this.periodicCheck();
  }
}
