// How an extracted archive becomes addon folders. Archives come in many shapes: one folder,
// several folders, a wrapper folder around them, a versioned folder name (Name-1.2.3), a
// nested Name/Name, or the files of one addon at the top. Everything here reads the per-job
// scratch folder only; AddOns is not touched until the plan has been checked.
import type { AddonNative } from '../deps';
import { AddonError, findName } from './fileOps';
import { includesFolder, sameFolder } from '../model';
import { asciiLower, isSafeFolderName } from '../names';

/** Entries dropped from the top of an archive before anything else looks at it. */
export const CLUTTER = ['README.md', 'readme.md', 'README.MD', 'LICENSE', 'LICENSE.md', '.gitignore', '.gitattributes', '.github'];

export interface PlannedFolder {
  /** The folder's name in AddOns. */
  name: string;
  /** Where its content is now, inside the scratch folder. */
  source: string;
}

export function tocBaseNames(files: readonly string[]): string[] {
  return files.filter((file) => /\.toc$/i.test(file)).map((file) => file.slice(0, -4));
}

function longestThenAlphabetical(names: readonly string[]): string | undefined {
  return [...names].sort((a, b) => b.length - a.length || (a < b ? -1 : a > b ? 1 : 0))[0];
}

/**
 * The name an extracted folder `entry` should have. `tocNames` are the TOC base names directly
 * inside it; `main` the catalogue's main folder; `listed` the addon's folders; `foreign` the
 * folders of other installed addons, which a fallback never takes.
 */
export function canonicalFolderName(
  tocNames: readonly string[],
  entry: string,
  main: string,
  listed: readonly string[],
  foreign: readonly string[] = [],
): string {
  if (tocNames.length === 0 || includesFolder(tocNames, main)) return main;
  const pool = tocNames.filter((name) => isSafeFolderName(name) && (includesFolder(listed, name) || !includesFolder(foreign, name)));
  const listedHit = listed.find((name) => includesFolder(pool, name));
  if (listedHit) return listedHit;
  if (entry && includesFolder(pool, entry)) return entry;
  const lowerEntry = asciiLower(entry);
  const prefixes = pool.filter((name) => {
    const lower = asciiLower(name);
    return lowerEntry === lower || lowerEntry.startsWith(`${lower}-`) || lowerEntry.startsWith(`${lower}_`);
  });
  return longestThenAlphabetical(prefixes) ?? longestThenAlphabetical(pool) ?? main;
}

async function listing(native: AddonNative, dir: string) {
  const { files, directories } = await native.readDirAndFiles(dir);
  return { files, directories: directories.filter(isSafeFolderName) };
}

async function removeClutter(native: AddonNative, root: string, names: { files: string[]; directories: string[] }) {
  for (const name of [...names.files, ...names.directories]) {
    if (CLUTTER.includes(name)) await native.deleteFolder(native.pathJoin(root, name));
  }
  return {
    files: names.files.filter((name) => !CLUTTER.includes(name)),
    directories: names.directories.filter((name) => !CLUTTER.includes(name)),
  };
}

export interface CatalogLayoutInput {
  root: string;
  main: string;
  listed: readonly string[];
  foreign: readonly string[];
}

/** The folders a catalogue archive extracted at `root` installs, main folder checked. */
export async function planCatalogLayout(native: AddonNative, input: CatalogLayoutInput): Promise<PlannedFolder[]> {
  const { root, main, listed, foreign } = input;
  const top = await removeClutter(native, root, await listing(native, root));
  const plan: PlannedFolder[] = [];
  const add = (name: string, source: string) => {
    if (isSafeFolderName(name) && !plan.some((p) => sameFolder(p.name, name))) plan.push({ name, source });
  };

  const rootTocs = tocBaseNames(top.files);
  if (rootTocs.length > 0) {
    // The files of one addon at the top of the archive.
    add(canonicalFolderName(rootTocs, '', main, listed, foreign), root);
  } else if (top.directories.length === 1) {
    const entry = top.directories[0] as string;
    const entryPath = native.pathJoin(root, entry);
    const inside = await listing(native, entryPath);
    const ownTocs = tocBaseNames(inside.files);
    const listedInside = listed.filter((name) => includesFolder(inside.directories, name));
    const others = inside.files.length + inside.directories.length - listedInside.length;
    const wrapper = ownTocs.length === 0 && (listedInside.length >= 2 || (listedInside.length === 1 && others > 0));
    if (wrapper) {
      for (const name of listedInside) add(name, native.pathJoin(entryPath, findName(inside.directories, name) as string));
    } else {
      const name = canonicalFolderName(ownTocs, entry, main, listed, foreign);
      const nested = inside.directories.length === 1 && ownTocs.length === 0 ? inside.directories[0] : undefined;
      const flatten = nested !== undefined && (sameFolder(nested, entry) || sameFolder(nested, name));
      add(name, flatten ? native.pathJoin(entryPath, nested) : entryPath);
      // A repository-style archive: the main folder's files with the addon's other folders inside.
      for (const dir of inside.directories) {
        const other = findName(listed, dir);
        if (other && !sameFolder(other, name)) add(other, native.pathJoin(entryPath, dir));
      }
    }
  } else {
    for (const dir of top.directories) {
      const name = findName(listed, dir);
      if (name) add(name, native.pathJoin(root, dir));
    }
    // A listed folder that arrived under a versioned name (Name-1.2.3) is still recognised.
    for (const dir of top.directories) {
      if (findName(listed, dir)) continue;
      const path = native.pathJoin(root, dir);
      const name = canonicalFolderName(tocBaseNames((await listing(native, path)).files), dir, main, listed, foreign);
      if (includesFolder(listed, name) && tocBaseNames((await listing(native, path)).files).length > 0) add(name, path);
    }
  }

  const mainEntry = plan.find((p) => sameFolder(p.name, main));
  if (!mainEntry || !findName((await listing(native, mainEntry.source)).files, `${main}.toc`)) {
    throw new AddonError(`The archive has no ${main} folder with ${main}.toc.`, 'ARCHIVE_INCOMPLETE');
  }
  mainEntry.name = main;
  return plan;
}

// ---- repository archives ---------------------------------------------------------------

const FLAVOUR = /^(.+?)[-_](vanilla|classic|era|sod|tbc|bcc|wrath|wotlk|wotlkc|cata|mists|mop|mainline|retail|legion)$/i;

/** TOC base names grouped by the addon they belong to: MyAddon, MyAddon_Vanilla and MyAddon-TBC are one. */
export function groupTocVariants(bases: readonly string[]): Map<string, string[]> {
  const groups = new Map<string, string[]>();
  const baseOf = (name: string): string => {
    const prefix = bases
      .filter((other) => other !== name && (asciiLower(name).startsWith(`${asciiLower(other)}-`) || asciiLower(name).startsWith(`${asciiLower(other)}_`)))
      .sort((a, b) => a.length - b.length)[0];
    if (prefix) return baseOf(prefix);
    return FLAVOUR.exec(name)?.[1] ?? name;
  };
  for (const name of bases) {
    const base = baseOf(name);
    const key = [...groups.keys()].find((k) => sameFolder(k, base)) ?? base;
    groups.set(key, [...(groups.get(key) ?? []), name]);
  }
  return groups;
}

/** The one name to install when a repository root holds several addons' TOC files and nothing else. */
export function bestTocName(names: readonly string[]): string | undefined {
  return [...names].sort((a, b) => {
    const blankA = /\s/.test(a) ? 1 : 0;
    const blankB = /\s/.test(b) ? 1 : 0;
    if (blankA !== blankB) return blankA - blankB;
    if (b.startsWith(`${a}-`)) return 1;
    if (a.startsWith(`${b}-`)) return -1;
    return a.length - b.length || (a < b ? -1 : a > b ? 1 : 0);
  })[0];
}

export interface RepositoryLayout {
  /** Addon folders made from the TOC files at the repository root. */
  rootAddons: { name: string; tocs: string[] }[];
  /** Addon folders found below the root (relative paths). */
  subAddons: { name: string; path: string }[];
  root: string;
  files: string[];
  directories: string[];
}

/** Finds the addon folders of an extracted repository whose root is `root`. */
export async function detectRepositoryLayout(native: AddonNative, root: string): Promise<RepositoryLayout> {
  const top = await removeClutter(native, root, await listing(native, root));
  const groups = groupTocVariants(tocBaseNames(top.files));
  let rootAddons = [...groups.entries()].map(([name, bases]) => ({
    name,
    tocs: bases.map((base) => findName(top.files, `${base}.toc`) as string),
  }));
  if (rootAddons.length > 1 && top.directories.length === 0) {
    const best = bestTocName(rootAddons.map((a) => a.name));
    rootAddons = rootAddons.filter((a) => a.name === best);
  }
  rootAddons = rootAddons.filter((a) => isSafeFolderName(a.name));

  const subAddons: { name: string; path: string }[] = [];
  const search = async (relative: string, name: string, depth: number): Promise<void> => {
    const path = native.pathJoin(root, relative);
    const inside = await listing(native, path);
    if (tocBaseNames(inside.files).some((base) => sameFolder(base, name))) {
      if (!subAddons.some((a) => sameFolder(a.name, name)) && !rootAddons.some((a) => sameFolder(a.name, name))) {
        subAddons.push({ name, path: relative });
      }
      return;
    }
    if (depth >= 2) return;
    for (const child of inside.directories) await search(`${relative}/${child}`, child, depth + 1);
  };
  for (const dir of top.directories) await search(dir, dir, 1);
  return { rootAddons, subAddons, root, files: top.files, directories: top.directories };
}
