// The heartbeat: tells the web service every 45 seconds that this installation is running
// (installation id, app version, platform and, for a signed-in user, the user id). A failed
// beat is retried after 1, 2 and 4 seconds; after that the next interval tries again.
import type { HeartbeatBody } from '@/lib/webService';

export const HEARTBEAT_INTERVAL_MS = 45000;
export const HEARTBEAT_RETRIES = 3;

/** Wait before retry n (0-based): 1000 × 2^n, at most 30 s. */
export function retryDelay(n: number): number {
  return Math.min(1000 * 2 ** n, 30000);
}

export interface HeartbeatDeps {
  send: (body: HeartbeatBody) => Promise<{ success?: boolean }>;
  installationId: () => Promise<string | undefined>;
  appInfo: () => Promise<{ version?: string; platform?: string }>;
  /** The signed-in user's id; undefined for guests and when nobody is signed in. */
  userId: () => Promise<string | number | undefined>;
  setTimeout: (run: () => void, ms: number) => unknown;
  clearTimeout: (timer: unknown) => void;
  setInterval: (run: () => void, ms: number) => unknown;
  clearInterval: (timer: unknown) => void;
}

export class Heartbeat {
  private interval: unknown = null;
  private retryTimer: unknown = null;
  private failures = 0;
  private uuid: Promise<string | undefined> | null = null;
  private info: Promise<{ version?: string; platform?: string }> | null = null;
  private running = false;

  constructor(private readonly deps: HeartbeatDeps) {}

  start(): void {
    if (this.running) return;
    this.running = true;
    // Resolved once per run; a failure to read them leaves the beat without them.
    this.uuid = this.deps.installationId().catch(() => undefined);
    this.info = this.deps.appInfo().catch(() => ({}));
    void this.beat();
    this.interval = this.deps.setInterval(() => void this.beat(), HEARTBEAT_INTERVAL_MS);
  }

  stop(): void {
    this.running = false;
    if (this.interval !== null) this.deps.clearInterval(this.interval);
    this.cancelRetry();
    this.interval = null;
    this.failures = 0;
  }

  private cancelRetry(): void {
    if (this.retryTimer !== null) this.deps.clearTimeout(this.retryTimer);
    this.retryTimer = null;
  }

  private async body(): Promise<HeartbeatBody | null> {
    const uuid = await this.uuid;
    if (!uuid) {
      console.warn('[Heartbeat] No installation id; beat skipped.');
      return null;
    }
    const info = (await this.info) ?? {};
    const body: HeartbeatBody = { uuid };
    if (info.version) body.app_version = info.version;
    if (info.platform) body.platform = info.platform;
    const userId = await this.deps.userId().catch(() => undefined);
    if (userId !== undefined && userId !== null && userId !== '') body.user_id = userId;
    return body;
  }

  private async beat(): Promise<void> {
    if (!this.running) return;
    const body = await this.body();
    if (!body || !this.running) return;
    try {
      const answer = await this.deps.send(body);
      if (!answer?.success) throw new Error('heartbeat not acknowledged');
      this.failures = 0;
      this.cancelRetry();
    } catch (error) {
      if (!this.running) return;
      if (this.failures >= HEARTBEAT_RETRIES) {
        // Three retries failed: the next interval starts over.
        this.failures = 0;
        console.warn('[Heartbeat] Failed after retries:', error);
        return;
      }
      const delay = retryDelay(this.failures);
      this.failures += 1;
      this.cancelRetry();
      this.retryTimer = this.deps.setTimeout(() => {
        this.retryTimer = null;
        void this.beat();
      }, delay);
    }
  }
}

let appHeartbeat: Heartbeat | null = null;

/** Starts the page's one heartbeat (a second start is a no-op); answers its stop function. */
export function startAppHeartbeat(deps: HeartbeatDeps): () => void {
  appHeartbeat ??= new Heartbeat(deps);
  appHeartbeat.start();
  const running = appHeartbeat;
  return () => running.stop();
}
