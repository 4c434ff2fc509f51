// The addon folders of a Classic server's My Addons, keyed by CurseForge mod id. They live in
// the same kind of file as the Default page's, named by the "-classic" expansion, so the two
// pages never share a file.
import { useEffect, useMemo } from 'react';
import { groupsFileName } from '@/components/groups/groupsFile';
import { openGroupsFile, type GroupsHolder, type GroupsIo } from '@/components/groups/groupsStorage';

const holders = new Map<string, GroupsHolder>();

export function classicGroupKey(modId: number): string {
  return String(modId);
}

/** The folders of one server, read once per run of the program and shared by its tab openings. */
export function classicGroups(expansion: string, serverId: string, io?: GroupsIo): GroupsHolder {
  const fileName = groupsFileName(expansion, serverId, 'classic');
  let holder = holders.get(fileName);
  if (!holder) holders.set(fileName, (holder = openGroupsFile(fileName, io)));
  return holder;
}

/** The folders for a mounted My Addons; a pending change is saved when the tab goes. */
export function useClassicGroups(expansion: string, serverId: string): GroupsHolder {
  const holder = useMemo(() => classicGroups(expansion, serverId), [expansion, serverId]);
  useEffect(() => () => void holder.flush(), [holder]);
  return holder;
}
