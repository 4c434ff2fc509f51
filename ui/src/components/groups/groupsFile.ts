// User-defined addon folders ("groups") of one game, shared by the Default and Classic addon
// pages: the file they live in and the rules of their names, colours and members.
export const GROUP_NAME_MAX = 15;
export const GROUP_COLORS = ['#4371e0', '#28a745', '#dc3545', '#fd7e14', '#6f42c1', '#17a2b8', '#e83e8c', '#6c757d'] as const;

export interface AddonGroup {
  id: string;
  name: string;
  color: string;
  addonIds: string[];
}

export interface GroupsFile {
  folders: AddonGroup[];
  addons: Record<string, { folderIds: string[] }>;
}

export const EMPTY_GROUPS: GroupsFile = { folders: [], addons: {} };

function safePart(value: string): string {
  return value.replace(/[^A-Za-z0-9_-]/g, '_');
}

/**
 * The file of one page's folders. Classic clients' expansions end in "-classic" and Default
 * ones never do, so a page asking for the other kind's expansion is refused: the two pages
 * can never write each other's file.
 */
export function groupsFileName(expansion: string, serverId: string | undefined, kind: 'default' | 'classic' = 'default'): string {
  if (expansion.toLowerCase().endsWith('-classic') !== (kind === 'classic')) throw new Error(`Not a ${kind} expansion: ${expansion}`);
  return `addon-grouping-${safePart(expansion)}-${serverId ? safePart(serverId) : 'guest'}.json`;
}

export type GroupFilter = 'all' | 'ungrouped' | string;

/** Whether an addon belongs in the rows the group filter shows. */
export function inGroupFilter(file: GroupsFile, addonKey: string, filter: GroupFilter): boolean {
  const ids = file.addons[addonKey]?.folderIds ?? [];
  if (filter === 'all') return true;
  if (filter === 'ungrouped') return ids.length === 0;
  return ids.includes(filter);
}

/** A chosen filter whose folder disappeared or emptied falls back to all. */
export function knownGroupFilter(file: GroupsFile, filter: GroupFilter): GroupFilter {
  return filter === 'all' || filter === 'ungrouped' || file.folders.some((g) => g.id === filter && g.addonIds.length > 0) ? filter : 'all';
}

export function newGroupId(nowMs: number, random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 7; i += 1) tail += Math.floor(random() * 36).toString(36);
  return `folder-${nowMs}-${tail}`;
}

/** The name as stored: trimmed and cut to the limit. */
export function cleanGroupName(name: string): string {
  return name.trim().slice(0, GROUP_NAME_MAX).trim();
}

export type NameProblem = 'required' | 'duplicate' | null;

export function groupNameProblem(name: string, groups: readonly AddonGroup[], ownId?: string): NameProblem {
  const clean = cleanGroupName(name);
  if (clean === '') return 'required';
  const lower = clean.toLowerCase();
  return groups.some((g) => g.id !== ownId && g.name.trim().toLowerCase() === lower) ? 'duplicate' : null;
}

/**
 * Reads the file's text. A missing file is empty; text that is not a groups file answers
 * null, so the caller keeps it instead of overwriting the user's folders with nothing.
 */
export function parseGroupsFile(text: string | null): GroupsFile | null {
  if (text === null || text.trim() === '') return { folders: [], addons: {} };
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  const source = raw as { folders?: unknown; addons?: unknown };
  const folders: AddonGroup[] = [];
  for (const item of Array.isArray(source.folders) ? source.folders : []) {
    const g = (item ?? {}) as Record<string, unknown>;
    if (typeof g.id !== 'string' || typeof g.name !== 'string') continue;
    folders.push({
      id: g.id,
      name: cleanGroupName(g.name),
      color: typeof g.color === 'string' ? g.color : GROUP_COLORS[0],
      addonIds: Array.isArray(g.addonIds) ? g.addonIds.map(String) : [],
    });
  }
  const known = new Set(folders.map((g) => g.id));
  const addons: GroupsFile['addons'] = {};
  const members = source.addons && typeof source.addons === 'object' ? (source.addons as Record<string, unknown>) : {};
  for (const [key, value] of Object.entries(members)) {
    const v = (value ?? {}) as { folderIds?: unknown; folderId?: unknown };
    // Older files kept one folder per addon.
    const ids = Array.isArray(v.folderIds) ? v.folderIds.map(String) : typeof v.folderId === 'string' ? [v.folderId] : [];
    const kept = ids.filter((id) => known.has(id));
    if (kept.length > 0) addons[key] = { folderIds: kept };
  }
  return { folders, addons };
}

export function serializeGroups(file: GroupsFile): string {
  return JSON.stringify(file, null, 2);
}

export function groupsOfAddon(file: GroupsFile, addonKey: string): AddonGroup[] {
  const ids = file.addons[addonKey]?.folderIds ?? [];
  return file.folders.filter((g) => ids.includes(g.id));
}

/** Sets the groups of some addons (an empty list takes them out of every group). */
export function setAddonGroups(file: GroupsFile, addonKeys: readonly string[], groupIds: readonly string[]): GroupsFile {
  const addons = { ...file.addons };
  for (const key of addonKeys) {
    if (groupIds.length === 0) delete addons[key];
    else addons[key] = { folderIds: [...groupIds] };
  }
  return { folders: withMembers(file.folders, addons), addons };
}

export function removeFromGroup(file: GroupsFile, addonKey: string, groupId: string): GroupsFile {
  const left = (file.addons[addonKey]?.folderIds ?? []).filter((id) => id !== groupId);
  return setAddonGroups(file, [addonKey], left);
}

export function deleteGroup(file: GroupsFile, groupId: string): GroupsFile {
  const addons: GroupsFile['addons'] = {};
  for (const [key, value] of Object.entries(file.addons)) {
    const left = value.folderIds.filter((id) => id !== groupId);
    if (left.length > 0) addons[key] = { folderIds: left };
  }
  return { folders: withMembers(file.folders.filter((g) => g.id !== groupId), addons), addons };
}

export function saveGroup(file: GroupsFile, group: AddonGroup): GroupsFile {
  const clean = { ...group, name: cleanGroupName(group.name) };
  const exists = file.folders.some((g) => g.id === group.id);
  const folders = exists ? file.folders.map((g) => (g.id === group.id ? { ...g, name: clean.name, color: clean.color } : g)) : [...file.folders, clean];
  return { folders: withMembers(folders, file.addons), addons: file.addons };
}

export function reorderGroups(file: GroupsFile, from: number, to: number): GroupsFile {
  const folders = [...file.folders];
  const [moved] = folders.splice(from, 1);
  if (!moved) return file;
  folders.splice(Math.max(0, Math.min(to, folders.length)), 0, moved);
  return { ...file, folders };
}

function withMembers(folders: AddonGroup[], addons: GroupsFile['addons']): AddonGroup[] {
  return folders.map((g) => ({ ...g, addonIds: Object.keys(addons).filter((key) => addons[key]?.folderIds.includes(g.id)) }));
}
