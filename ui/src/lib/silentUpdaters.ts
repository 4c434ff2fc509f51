// Background addon updates for one server. The settings area runs the passes over all of the
// user's servers; the addons areas register what updates one server of their kind at start-up
// (Default clients through the addon engine, Classic clients through their own engine), so
// the settings area never imports them. A kind nobody registered for is left alone.

/** Download entries and install jobs of background updates have ids starting with this. */
export const SILENT_JOB_PREFIX = 'silent-';

export type SilentClientKind = 'default' | 'classic';

export interface SilentServer {
  name: string;
  /** s_version: the expansion key, with "-classic" for Classic clients. */
  expansion: string;
  /** The executable (else the folder), as the addon pages use it. */
  gamePath: string;
  /** The game folder itself. */
  gameFolder: string;
  serverId?: string;
}

export interface SilentControl {
  /** True once the pass was told to stop; checked between addons. */
  aborted(): boolean;
  /** Lets the page paint between addons. */
  yieldToPage(): Promise<void>;
}

/** Titles of the addons updated and of those that failed. */
export interface SilentServerOutcome {
  updated: string[];
  failed: string[];
}

export type SilentServerUpdater = (server: SilentServer, control: SilentControl) => Promise<SilentServerOutcome>;

const registry = new Map<SilentClientKind, SilentServerUpdater>();

export function registerSilentUpdater(kind: SilentClientKind, updater: SilentServerUpdater): void {
  registry.set(kind, updater);
}

export function silentUpdater(kind: SilentClientKind): SilentServerUpdater | null {
  return registry.get(kind) ?? null;
}

export function clientKindOf(expansion: string): SilentClientKind {
  return /-classic$/i.test(expansion.trim()) ? 'classic' : 'default';
}
