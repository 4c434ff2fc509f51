// Which listing Browse Addons shows and how the local one filters and sorts. The service can
// page and order by popularity and dates itself; categories, a server, hide-installed and the
// title sorts need the whole catalogue here.
import { decodeEntities, normalizeTitle } from '../detection/titles';
import { folderNamesOf, titleOf, type CatalogAddon } from '../model';

export const BROWSE_PAGE_SIZE = 30;
export const SORTS = ['installs', 'recently_added', 'recently_updated', 'title_asc', 'title_desc'] as const;
export type BrowseSort = (typeof SORTS)[number];

export interface BrowseQuery {
  search: string;
  /** Selected category labels, entities decoded. */
  categories: readonly string[];
  sort: BrowseSort;
  /** Ids linked to the selected server; null when no server is selected. */
  serverAddonIds: ReadonlySet<number> | null;
  hideInstalled: boolean;
}

export function isTitleSort(sort: BrowseSort): boolean {
  return sort === 'title_asc' || sort === 'title_desc';
}

/** The service pages the list unless a filter or a title sort needs the whole catalogue. */
export function usesServerListing(query: Omit<BrowseQuery, 'search'>): boolean {
  return query.categories.length === 0 && query.serverAddonIds === null && !query.hideInstalled && !isTitleSort(query.sort);
}

/** The service's order field for a sorting. */
export function serverOrder(sort: BrowseSort): { orderBy: string; order: 'asc' | 'desc' } {
  switch (sort) {
    case 'title_asc':
      return { orderBy: 'title', order: 'asc' };
    case 'title_desc':
      return { orderBy: 'title', order: 'desc' };
    case 'recently_added':
      return { orderBy: 'date', order: 'desc' };
    case 'recently_updated':
      return { orderBy: 'modified', order: 'desc' };
    default:
      return { orderBy: 'installs', order: 'desc' };
  }
}

/** A title as shown: entities decoded, no markup. */
export function displayTitle(record: Pick<CatalogAddon, 'title'>): string {
  return decodeEntities(titleOf(record)).replace(/<[^>]*>/g, '').trim();
}

/** Search matching: the normalised title, the plain title or a folder name contains the text. */
export function matchesSearch(record: CatalogAddon, text: string): boolean {
  const wanted = text.trim().toLowerCase();
  if (wanted === '') return true;
  if (displayTitle(record).toLowerCase().includes(wanted)) return true;
  const normalized = normalizeTitle(wanted);
  if (normalized && normalizeTitle(titleOf(record)).includes(normalized)) return true;
  return folderNamesOf(record).some((folder) => folder.toLowerCase().includes(wanted));
}

export function categoryLabelsOf(record: CatalogAddon): string[] {
  const raw = record.addon_categories;
  if (!Array.isArray(raw)) return [];
  return raw.map((label) => decodeEntities(String(label)).trim()).filter(Boolean);
}

/** The title from its first letter on, for sorting ("[Core] Bags" sorts under B). */
function letterKey(title: string): { leadingNonLetter: boolean; key: string } {
  const first = title.search(/\p{L}/u);
  return { leadingNonLetter: first !== 0, key: first < 0 ? title : title.slice(first) };
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

export function compareTitles(a: string, b: string): number {
  const ka = letterKey(a);
  const kb = letterKey(b);
  if (ka.leadingNonLetter !== kb.leadingNonLetter) return ka.leadingNonLetter ? -1 : 1;
  return collator.compare(ka.key, kb.key) || collator.compare(a, b);
}

function field(record: CatalogAddon, name: string): unknown {
  return (record.custom_fields as Record<string, unknown> | undefined)?.[name];
}

function timeOf(value: unknown): number {
  const ms = Date.parse(String(value ?? ''));
  return Number.isFinite(ms) ? ms : 0;
}

export function installsOf(record: CatalogAddon): number {
  const n = Number(field(record, 'installs'));
  return Number.isFinite(n) ? n : 0;
}

export function sortRecords(records: readonly CatalogAddon[], sort: BrowseSort): CatalogAddon[] {
  const list = [...records];
  switch (sort) {
    case 'title_asc':
      return list.sort((a, b) => compareTitles(displayTitle(a), displayTitle(b)));
    case 'title_desc':
      return list.sort((a, b) => compareTitles(displayTitle(b), displayTitle(a)));
    case 'recently_updated':
      return list.sort((a, b) => timeOf(field(b, 'post_modified') ?? b.modified) - timeOf(field(a, 'post_modified') ?? a.modified));
    case 'recently_added':
      return list.sort((a, b) => timeOf(b.date ?? field(b, 'post_date')) - timeOf(a.date ?? field(a, 'post_date')));
    default:
      return list.sort((a, b) => installsOf(b) - installsOf(a));
  }
}

/** The local listing: the whole catalogue filtered and sorted, the server's addons first. */
export function localListing(catalog: readonly CatalogAddon[], query: BrowseQuery, installedIds: ReadonlySet<number>): CatalogAddon[] {
  const wanted = query.categories.map((label) => label.toLowerCase());
  const kept = catalog.filter(
    (record) =>
      matchesSearch(record, query.search) &&
      (wanted.length === 0 || categoryLabelsOf(record).some((label) => wanted.includes(label.toLowerCase()))) &&
      !(query.hideInstalled && installedIds.has(record.id)),
  );
  const linked = query.serverAddonIds;
  if (!linked) return sortRecords(kept, query.sort);
  return [
    ...sortRecords(kept.filter((r) => linked.has(r.id)), query.sort),
    ...sortRecords(kept.filter((r) => !linked.has(r.id)), query.sort),
  ];
}

export function pageOf<T>(list: readonly T[], page: number, size = BROWSE_PAGE_SIZE): { items: T[]; totalPages: number } {
  return { items: list.slice((page - 1) * size, page * size), totalPages: Math.max(1, Math.ceil(list.length / size)) };
}

/** Search text counts from two characters on. */
export function effectiveSearch(text: string): string {
  const trimmed = text.trim();
  return trimmed.length >= 2 ? trimmed : '';
}

/** The variants sent to the nested search: as typed; letters, digits and blanks only; lower case, blanks collapsed. */
export function searchVariants(text: string): string[] {
  const typed = text.trim();
  const plain = typed.replace(/[^\p{L}\p{N}\s]/gu, '').trim();
  const lower = plain.toLowerCase().replace(/\s+/g, ' ');
  return [...new Set([typed, plain, lower].filter(Boolean))];
}

/** Install counts: one decimal with K from a thousand and M from a million. */
export function formatInstalls(count: number): string {
  if (count >= 1_000_000) return `${(count / 1_000_000).toFixed(1)}M`;
  if (count >= 1000) return `${(count / 1000).toFixed(1)}K`;
  return String(Math.max(0, Math.round(count)));
}

const GAME_VERSIONS: Record<string, string> = {
  'addon-vanilla': '1.12.1',
  'addon-tbc': '2.4.3',
  'addon-wotlk': '3.3.5',
  'addon-cata': '4.3.4',
  'addon-mop': '5.4.8',
  'addon-legion': '7.3.5',
};

export function gameVersionOf(postType: string): string {
  return GAME_VERSIONS[postType] ?? postType;
}
