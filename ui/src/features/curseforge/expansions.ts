// The Classic expansions CurseForge serves: their game-version type ids and the game versions
// offered, newest first. Any other "-classic" kind is refused; a non-classic kind lists nothing.

export interface ClassicExpansion {
  key: string;
  typeId: number;
  versions: readonly string[];
}

export const CLASSIC_EXPANSIONS: readonly ClassicExpansion[] = [
  { key: 'vanilla-classic', typeId: 67408, versions: ['1.15.7', '1.15.6', '1.15.5', '1.15.4', '1.15.3', '1.15.2', '1.15.1', '1.15.0'] },
  { key: 'tbc-classic', typeId: 73246, versions: ['2.5.4', '2.5.3', '2.5.2', '2.5.1'] },
  { key: 'wotlk-classic', typeId: 73713, versions: ['3.4.4', '3.4.3', '3.4.2', '3.4.1', '3.4.0'] },
  { key: 'cata-classic', typeId: 77522, versions: ['4.4.2', '4.4.1', '4.4.0'] },
];

export class UnsupportedExpansionError extends Error {
  readonly code = 'UNSUPPORTED_VERSION';
  constructor(readonly expansion: string) {
    super(`Unsupported game version: ${expansion}`);
  }
}

/** The expansion's row; null for a non-classic kind; throws for an unknown classic kind. */
export function classicExpansion(key: string): ClassicExpansion | null {
  const found = CLASSIC_EXPANSIONS.find((e) => e.key === key);
  if (found) return found;
  if (key.endsWith('-classic')) throw new UnsupportedExpansionError(key);
  return null;
}

/** The CurseForge sorts offered by the browse tab; 2 is the default. */
export const SORT_OPTIONS: readonly { value: number; labelKey: string }[] = [
  { value: 1, labelKey: 'classic.sort.featured' },
  { value: 2, labelKey: 'classic.sort.popular' },
  { value: 6, labelKey: 'classic.sort.downloaded' },
  { value: 3, labelKey: 'classic.sort.updated' },
  { value: 4, labelKey: 'classic.sort.name' },
  { value: 5, labelKey: 'classic.sort.author' },
];
export const DEFAULT_SORT = 2;
export const PAGE_SIZE = 20;
