// The silent-update settings in browser storage: on/off and the interval between passes.

export const SILENT_ENABLED_KEY = 'silentAddonUpdates';
export const SILENT_INTERVAL_KEY = 'silentAddonUpdatesInterval';
export const SILENT_CHANGED_EVENT = 'silentAddonUpdatesChanged';
export const SILENT_COMPLETED_EVENT = 'silentAddonUpdatesCompleted';

export const INTERVALS = {
  '15m': 900_000,
  '30m': 1_800_000,
  '60m': 3_600_000,
  '120m': 7_200_000,
} as const;

export type IntervalId = keyof typeof INTERVALS;
export const INTERVAL_IDS = Object.keys(INTERVALS) as IntervalId[];
export const DEFAULT_INTERVAL: IntervalId = '30m';

export type PrefStorage = Pick<Storage, 'getItem' | 'setItem'>;

export interface SilentChangedDetail {
  enabled: boolean;
  intervalId?: IntervalId;
  intervalChanged?: boolean;
}

/** "15m".."120m"; older values were bare minutes (15, 30, 60, 120). */
export function parseInterval(raw: unknown): IntervalId {
  const text = String(raw ?? '').trim();
  if (text in INTERVALS) return text as IntervalId;
  const minutes = `${text}m`;
  return minutes in INTERVALS ? (minutes as IntervalId) : DEFAULT_INTERVAL;
}

function read(storage: PrefStorage | null, key: string): string | null {
  try {
    return storage?.getItem(key) ?? null;
  } catch (error) {
    console.error(`[Settings] Could not read ${key}:`, error);
    return null;
  }
}

export function readSilentEnabled(storage: PrefStorage | null): boolean {
  return read(storage, SILENT_ENABLED_KEY) === 'true';
}

export function readSilentInterval(storage: PrefStorage | null): IntervalId {
  return parseInterval(read(storage, SILENT_INTERVAL_KEY));
}

/** Writes a value; a storage failure is logged and the caller keeps its in-memory value. */
export function writePref(storage: PrefStorage | null, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch (error) {
    console.error(`[Settings] Could not store ${key}:`, error);
  }
}

export function pageStorage(): PrefStorage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}
