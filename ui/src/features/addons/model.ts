// Records the addon engine works with: catalogue addons as the web service sends them, the
// installed-addon entries the scan builds from them, and the accessors that read their loose
// fields. Every folder name read from a record passes `isSafeFolderName` here, so nothing
// further down ever sees a name that could climb out of AddOns.
import { asciiLower, isSafeFolderName } from './names';

export interface CatalogCustomFields {
  folder_list?: unknown;
  version?: unknown;
  file?: unknown;
  website_link?: unknown;
  github_url?: unknown;
  repo_url?: unknown;
  git_ref?: unknown;
  gitRef?: unknown;
  variation?: unknown;
  has_variations?: unknown;
  title_toc?: unknown;
  creator?: unknown;
  iam_creator?: unknown;
  catalog_id?: unknown;
  repo_import?: boolean;
  github_import?: boolean;
  [key: string]: unknown;
}

export interface CatalogAddon {
  id: number;
  title: string | { rendered?: string };
  type?: string;
  featured_image?: string;
  featured_media?: number;
  post_author?: unknown;
  author_id?: unknown;
  custom_fields: CatalogCustomFields;
  [key: string]: unknown;
}

/** What the scan knows about one installed addon: its record plus what was found on disk. */
export interface InstalledAddon extends CatalogAddon {
  corrupted: boolean;
  missingFolders: string[];
  localVersion: string;
  storedFilename?: string;
  localGitFingerprint?: string;
  localGitRef?: string;
  localWordPressVersion?: string;
  lastUpdatedAt?: string;
  disableUpdates: boolean;
  customAddon: boolean;
  repoImport: boolean;
  repoNeedsUpdate?: boolean;
  gitNeedsUpdate?: boolean;
  catalogMatched?: boolean;
  catalog_id?: number;
}

/** Scan result: key folder name -> entry. */
export type InstalledMap = Record<string, InstalledAddon>;

export interface AddonFolder {
  name: string;
  main: boolean;
}

export const DEFAULT_IMAGE = 'public/default-image.jpg';

function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

export function titleOf(record: Pick<CatalogAddon, 'title'> | undefined): string {
  if (!record) return '';
  const title = record.title;
  if (typeof title === 'string') return title;
  return text(title?.rendered);
}

export function tocTitleOf(record: CatalogAddon): string {
  return text(record.custom_fields?.title_toc).trim() || titleOf(record);
}

/** The record's folders, unsafe names dropped. */
export function folderListOf(record: CatalogAddon | undefined): AddonFolder[] {
  const raw = record?.custom_fields?.folder_list;
  if (!Array.isArray(raw)) return [];
  const out: AddonFolder[] = [];
  const seen = new Set<string>();
  for (const entry of raw) {
    const pair = Array.isArray(entry) ? entry : [];
    const name = text(pair[0]).trim();
    if (!isSafeFolderName(name) || seen.has(asciiLower(name))) continue;
    seen.add(asciiLower(name));
    out.push({ name, main: text(pair[1]) === '1' });
  }
  return out;
}

export function folderNamesOf(record: CatalogAddon | undefined): string[] {
  return folderListOf(record).map((folder) => folder.name);
}

export function mainFolderOf(record: CatalogAddon | undefined): string | undefined {
  return folderListOf(record).find((folder) => folder.main)?.name;
}

export function catalogVersionOf(record: CatalogAddon | undefined): string {
  return text(record?.custom_fields?.version).trim();
}

export function fileUrlOf(record: CatalogAddon | undefined): string {
  return text(record?.custom_fields?.file).trim();
}

/** The last path segment of the record's download URL ("the file name"). */
export function fileNameOf(record: CatalogAddon | undefined): string {
  return lastUrlSegment(fileUrlOf(record));
}

export function lastUrlSegment(url: string): string {
  if (!url) return '';
  let path = url;
  try {
    path = new URL(url).pathname;
  } catch {
    path = url.split(/[?#]/)[0] ?? '';
  }
  const segment = path.split('/').filter((part) => part !== '').pop() ?? '';
  try {
    return decodeURIComponent(segment);
  } catch {
    return segment;
  }
}

export function gitRefOf(record: CatalogAddon | undefined): string {
  const fields = record?.custom_fields;
  return (text(fields?.git_ref) || text(fields?.gitRef)).trim();
}

/** The first of the record's project addresses that is set (website, GitHub, repository). */
export function projectUrlsOf(record: CatalogAddon | undefined): string[] {
  const fields = record?.custom_fields;
  return [fields?.website_link, fields?.github_url, fields?.repo_url].map((v) => text(v).trim()).filter(Boolean);
}

/** The id this record is a variation of, or null. */
export function variationParentOf(record: CatalogAddon | undefined): number | null {
  const raw = record?.custom_fields?.variation;
  const id = Number(text(raw).trim());
  return Number.isInteger(id) && id > 0 ? id : null;
}

/** Ids listed in `has_variations`: a list, or the text of a serialised array. */
export function variationIdsOf(record: CatalogAddon | undefined): number[] {
  const raw = record?.custom_fields?.has_variations;
  const ids: number[] = [];
  if (Array.isArray(raw)) {
    for (const value of raw) ids.push(Number(value));
  } else if (typeof raw === 'string') {
    for (const match of raw.matchAll(/i:\d+;i:(\d+);/g)) ids.push(Number(match[1]));
  }
  return [...new Set(ids.filter((id) => Number.isInteger(id) && id > 0))];
}

/** An addon that is a variation of another, or has variations of its own (it can switch). */
export function hasVariations(record: CatalogAddon | undefined): boolean {
  return variationParentOf(record) !== null || variationIdsOf(record).length > 0;
}

export function isRepositoryEntry(entry: InstalledAddon | CatalogAddon): boolean {
  return Boolean((entry as InstalledAddon).repoImport || entry.custom_fields?.repo_import);
}

/** Compares folder names the way the game and the core look them up: ignoring ASCII case. */
export function sameFolder(a: string, b: string): boolean {
  return asciiLower(a) === asciiLower(b);
}

export function includesFolder(list: readonly string[], name: string): boolean {
  return list.some((entry) => sameFolder(entry, name));
}
