// One silent-update pass: every server of the user, in turn, through the updater registered
// for its kind of client. A failing server or addon is counted and the pass goes on.
import { clientKindOf, SILENT_JOB_PREFIX, type SilentControl, type SilentServer, type SilentServerUpdater } from '@/lib/silentUpdaters';
import type { ServerEntry } from '@/lib/session/userServers';

export const MANUAL_RETRY_MS = 60_000;
export const MANUAL_DOWNLOADS_REASON = 'manual downloads in progress';

export interface PassResult {
  updated: number;
  failed: number;
  names: string[];
  skipped?: boolean;
  skipReason?: string;
  retryAfterMs?: number;
}

export interface PassDeps {
  /** Ids of the downloads list's active entries. */
  activeDownloadIds(): string[];
  loadServers(): Promise<ServerEntry[]>;
  folderExists(path: string): Promise<boolean>;
  updaterFor(kind: 'default' | 'classic'): SilentServerUpdater | null;
}

const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');

/** The game folder of a server record: its folder, else the folder of its executable. */
export function gameFolderOf(server: ServerEntry): string | null {
  const dir = text(server.s_dir);
  if (dir) return dir.replace(/[\\/]+$/, '') || dir;
  const path = text(server.s_path);
  if (!path) return null;
  if (!/\.exe$/i.test(path)) return path.replace(/[\\/]+$/, '') || path;
  const folder = path.replace(/[\\/][^\\/]*$/, '');
  return folder && folder !== path ? folder : null;
}

/** Servers a pass can work on: those with a path and a client kind. */
export function silentServers(servers: readonly ServerEntry[]): (SilentServer & { folder: string | null })[] {
  return servers
    .filter((server) => (text(server.s_path) || text(server.s_dir)) && text(server.s_version))
    .map((server, index) => {
      const folder = gameFolderOf(server);
      return {
        name: text(server.s_name) || `Server ${index + 1}`,
        expansion: text(server.s_version),
        gamePath: text(server.s_path) || text(server.s_dir),
        gameFolder: folder ?? '',
        serverId: server.s_id === undefined || server.s_id === null ? undefined : String(server.s_id),
        folder,
      };
    });
}

export async function runSilentPass(deps: PassDeps, control: SilentControl): Promise<PassResult> {
  const result: PassResult = { updated: 0, failed: 0, names: [] };
  if (deps.activeDownloadIds().some((id) => !id.startsWith(SILENT_JOB_PREFIX))) {
    return { ...result, skipped: true, skipReason: MANUAL_DOWNLOADS_REASON, retryAfterMs: MANUAL_RETRY_MS };
  }
  const servers = silentServers(await deps.loadServers());
  for (const server of servers) {
    if (control.aborted()) break;
    await control.yieldToPage();
    try {
      if (!server.folder || !(await deps.folderExists(server.folder))) continue;
      const updater = deps.updaterFor(clientKindOf(server.expansion));
      if (!updater) continue;
      const { folder: _folder, ...target } = server;
      const outcome = await updater(target, control);
      result.updated += outcome.updated.length;
      result.failed += outcome.failed.length;
      result.names.push(...outcome.updated);
      for (const name of outcome.failed) console.warn(`[SilentUpdates] ${server.name}: ${name} failed to update`);
    } catch (error) {
      console.error(`[SilentUpdates] ${server.name} failed:`, error);
      result.failed += 1;
    }
  }
  return result;
}
