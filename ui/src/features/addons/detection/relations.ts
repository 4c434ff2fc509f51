// Relations between installed addons: variation families, parents (addons that bundle A's
// main folder) and children (addons whose main folder another addon bundles).
import { folderNamesOf, includesFolder, mainFolderOf, variationParentOf, type CatalogAddon } from '../model';

export type RecordLookup = (id: number) => CatalogAddon | undefined;

/** Follows `variation` ids until a record names none (or a loop closes); the id where it ends. */
export function variationRootOf(record: CatalogAddon, lookup: RecordLookup): number {
  const seen = new Set<number>([record.id]);
  let current = record;
  for (;;) {
    const parentId = variationParentOf(current);
    if (parentId === null) return current.id;
    // A loop has no root; its smallest id stands for it, whichever member one starts from.
    if (seen.has(parentId)) return Math.min(...seen);
    seen.add(parentId);
    const parent = lookup(parentId);
    if (!parent) return parentId;
    current = parent;
  }
}

export function sameFamily(a: CatalogAddon, b: CatalogAddon, lookup: RecordLookup): boolean {
  return a.id !== b.id && variationRootOf(a, lookup) === variationRootOf(b, lookup);
}

function otherFamily(a: CatalogAddon, b: CatalogAddon, lookup: RecordLookup): boolean {
  return a.id !== b.id && variationRootOf(a, lookup) !== variationRootOf(b, lookup);
}

/** Installed addons of another family that list A's main folder among their folders. */
export function parentsOf(addon: CatalogAddon, installed: readonly CatalogAddon[], lookup: RecordLookup): CatalogAddon[] {
  const main = mainFolderOf(addon);
  if (!main) return [];
  return installed.filter((other) => otherFamily(addon, other, lookup) && includesFolder(folderNamesOf(other), main));
}

/** Installed addons of another family whose main folder is one of A's folders. */
export function childrenOf(addon: CatalogAddon, installed: readonly CatalogAddon[], lookup: RecordLookup): CatalogAddon[] {
  const folders = folderNamesOf(addon);
  return installed.filter((other) => {
    const main = mainFolderOf(other);
    return Boolean(main) && otherFamily(addon, other, lookup) && includesFolder(folders, main as string);
  });
}

/** Children, their children and so on. */
export function allChildrenOf(addon: CatalogAddon, installed: readonly CatalogAddon[], lookup: RecordLookup): CatalogAddon[] {
  const found = new Map<number, CatalogAddon>();
  const queue = [addon];
  while (queue.length > 0) {
    const next = queue.shift() as CatalogAddon;
    for (const child of childrenOf(next, installed, lookup)) {
      if (child.id === addon.id || found.has(child.id)) continue;
      found.set(child.id, child);
      queue.push(child);
    }
  }
  return [...found.values()];
}
