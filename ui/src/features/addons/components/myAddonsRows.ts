// The rows of My Addons: the installed map deduplicated (one row per addon), filtered and
// sorted with the addons that need an update first.
import type { InstallJob } from '../engine/installRegistry';
import { needsUpdate } from '../detection/versions';
import { folderNamesOf, titleOf, type InstalledAddon, type InstalledMap } from '../model';
import { matchesSearch } from './browseListing';
import { inGroupFilter, type GroupFilter, type GroupsFile } from '@/components/groups/groupsFile';

/** The id, or for repository imports "repo-" and the title (else the first folder, else the id). */
export function uniqueAddonKey(entry: InstalledAddon): string {
  if (!entry.repoImport) return String(entry.id);
  return `repo-${titleOf(entry) || folderNamesOf(entry)[0] || entry.id}`;
}

/** One entry per addon; of two copies of the same id the one that is not corrupted wins. */
export function uniqueInstalled(installed: InstalledMap): InstalledAddon[] {
  const byKey = new Map<string, InstalledAddon>();
  for (const entry of Object.values(installed)) {
    const key = uniqueAddonKey(entry);
    const known = byKey.get(key);
    if (!known || (known.corrupted && !entry.corrupted)) byKey.set(key, entry);
  }
  return [...byKey.values()];
}

export function rowNeedsUpdate(entry: InstalledAddon): boolean {
  if (entry.disableUpdates) return false;
  return entry.repoImport ? Boolean(entry.repoNeedsUpdate) : needsUpdate(entry);
}

export function myAddonsRows(
  installed: InstalledMap,
  options: { search: string; group: GroupFilter; groups: GroupsFile },
): InstalledAddon[] {
  const rows = uniqueInstalled(installed).filter((entry) => {
    if (!matchesSearch(entry, options.search)) return false;
    return inGroupFilter(options.groups, uniqueAddonKey(entry), options.group);
  });
  const time = (entry: InstalledAddon) => {
    const ms = Date.parse(entry.lastUpdatedAt ?? '');
    return Number.isFinite(ms) ? ms : 0;
  };
  return rows.sort((a, b) => Number(rowNeedsUpdate(b)) - Number(rowNeedsUpdate(a)) || time(b) - time(a));
}

export type RowStatus =
  | { kind: 'disabled' }
  | { kind: 'update' }
  | { kind: 'queued' }
  | { kind: 'installing'; step: string; progress: number }
  | { kind: 'updated' };

export function rowStatus(entry: InstalledAddon, job: InstallJob | undefined, queued: boolean): RowStatus {
  if (job && job.status !== 'completed' && job.status !== 'error') return { kind: 'installing', step: job.step, progress: job.progress };
  if (queued) return { kind: 'queued' };
  if (entry.disableUpdates) return { kind: 'disabled' };
  if (rowNeedsUpdate(entry)) return { kind: 'update' };
  return { kind: 'updated' };
}

/** Who the row names as author, before any user lookup. */
export function authorSource(entry: InstalledAddon): { kind: 'github' | 'unknown' } | { kind: 'text'; text: string } | { kind: 'user'; id: string } {
  if (entry.repoImport && !entry.catalogMatched) return { kind: 'github' };
  if (entry.customAddon) return { kind: 'unknown' };
  const creator = String(entry.custom_fields?.creator ?? '').trim();
  if (creator && String(entry.custom_fields?.iam_creator ?? '') !== '1') return { kind: 'text', text: creator };
  const id = String(entry.post_author ?? entry.author_id ?? '').trim();
  return id ? { kind: 'user', id } : { kind: 'unknown' };
}
