// Expansions a server entry can name, the client kinds (Default and Classic) and the version
// ranges an executable of each must report.

export const EXPANSION_KEYS = ['vanilla', 'tbc', 'wotlk', 'cata', 'mop', 'legion'] as const;
export type ExpansionKey = (typeof EXPANSION_KEYS)[number];
export type ClientKind = 'default' | 'classic';

interface ExpansionInfo {
  label: string;
  short: string;
  /** [Default client range, Classic client range]; lower bound inclusive, upper exclusive. */
  ranges: Record<ClientKind, [string, string]>;
}

// The expansions' own names: the same in every language.
export const EXPANSIONS: Record<ExpansionKey, ExpansionInfo> = {
  vanilla: { label: 'Vanilla', short: 'Vanilla', ranges: { default: ['1.0.0', '1.13.0'], classic: ['1.13.0', '2.0.0'] } },
  tbc: { label: 'Burning Crusade', short: 'TBC', ranges: { default: ['2.0.0', '2.5.0'], classic: ['2.5.0', '3.0.0'] } },
  wotlk: { label: 'Wrath of the Lich King', short: 'WotLK', ranges: { default: ['3.0.0', '3.4.0'], classic: ['3.4.0', '4.0.0'] } },
  cata: { label: 'Cataclysm', short: 'Cata', ranges: { default: ['4.0.0', '4.4.0'], classic: ['4.4.0', '5.0.0'] } },
  mop: { label: 'Mists of Pandaria', short: 'MoP', ranges: { default: ['5.0.0', '5.5.0'], classic: ['5.5.0', '6.0.0'] } },
  legion: { label: 'Legion', short: 'Legion', ranges: { default: ['7.0.0', '7.4.0'], classic: ['7.4.0', '8.0.0'] } },
};

export const CLASSIC_SUFFIX = '-classic';

export function isClassic(version: unknown): boolean {
  return typeof version === 'string' && version.toLowerCase().endsWith(CLASSIC_SUFFIX);
}

/** The expansion key of an s_version ("cataclysm" reads as cata); null when unknown. */
export function expansionOf(version: unknown): ExpansionKey | null {
  if (typeof version !== 'string') return null;
  let key = version.trim().toLowerCase();
  if (key.endsWith(CLASSIC_SUFFIX)) key = key.slice(0, -CLASSIC_SUFFIX.length);
  if (key === 'cataclysm') key = 'cata';
  return (EXPANSION_KEYS as readonly string[]).includes(key) ? (key as ExpansionKey) : null;
}

/** The stored key without its Classic suffix, for labels of unknown expansions. */
export function bareKey(version: unknown): string {
  return typeof version === 'string' ? version.replace(/-classic$/i, '') : '';
}

export function expansionLabel(version: unknown): string | null {
  const key = expansionOf(version);
  if (key) return EXPANSIONS[key].label;
  const bare = bareKey(version);
  return bare || null;
}

/** The badge of the server page: VANILLA, TBC, WOTLK, ...; unknown keys in upper case. */
export function expansionBadge(version: unknown): string {
  const key = expansionOf(version);
  return (key ?? bareKey(version)).toUpperCase();
}

function pictureKey(version: unknown): ExpansionKey {
  return expansionOf(version) ?? 'wotlk';
}

export function backgroundPicture(version: unknown): string {
  return `public/bgs/expansion-${pictureKey(version)}.jpg`;
}

export function posterPicture(version: unknown): string {
  return `public/bgs/game-poster-${pictureKey(version)}.jpg`;
}

export function storedVersion(expansion: ExpansionKey, kind: ClientKind): string {
  return kind === 'classic' ? `${expansion}${CLASSIC_SUFFIX}` : expansion;
}
