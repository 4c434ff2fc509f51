// Judges the executable chosen for a server: the core's version answer against the expansion
// and client kind of the entry. Pure; the dialog shows the outcome's text.
import { EXPANSION_KEYS, EXPANSIONS, type ClientKind, type ExpansionKey } from './expansions';

export type CheckStatus = 'success' | 'warning' | 'error';

export interface CheckOutcome {
  status: CheckStatus;
  /** Catalogue key below "servers.check." and its placeholders. */
  key: string;
  params?: Record<string, string>;
  /** A warning the user may accept with "Use this file anyway". */
  confirmable?: boolean;
  /** Offers "Create it for me". */
  missingFolders?: boolean;
}

/** The version in a check_wow_version answer: after an optional "Version " prefix, each dotted part trimmed. */
export function versionFromAnswer(answer: string): number[] | null {
  const text = answer.trim().replace(/^version\s+/i, '');
  const parts = text.split('.').map((part) => part.trim());
  if (parts.length === 0 || parts.some((part) => !/^\d+$/.test(part))) return null;
  return parts.map((part) => Number.parseInt(part, 10));
}

/** Part-by-part numeric comparison; missing parts count as 0. */
export function compareVersions(a: readonly number[], b: readonly number[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i += 1) {
    const diff = (a[i] ?? 0) - (b[i] ?? 0);
    if (diff !== 0) return diff;
  }
  return 0;
}

export function inRange(version: readonly number[], [low, high]: readonly [string, string]): boolean {
  const lo = versionFromAnswer(low) as number[];
  const hi = versionFromAnswer(high) as number[];
  return compareVersions(version, lo) >= 0 && compareVersions(version, hi) < 0;
}

const KIND_LABEL: Record<ClientKind, string> = { default: 'Default', classic: 'Classic' };

export interface CheckInput {
  expansion: ExpansionKey | null;
  kind: ClientKind;
  /** Whether Interface/AddOns exists beside the executable. */
  addonsFolder: boolean;
  /** The core's answer; null is "no version answer". */
  answer: string | null;
}

/** The checks in their fixed order: expansion, AddOns folder, the answer. */
export function checkExecutable({ expansion, kind, addonsFolder, answer }: CheckInput): CheckOutcome {
  const classic = kind === 'classic';
  if (!expansion) return { status: 'error', key: 'selectExpansionFirst' };
  if (!addonsFolder) return { status: 'error', key: 'missingAddons', missingFolders: true };
  const label = EXPANSIONS[expansion].label;
  if (answer === null) {
    return classic
      ? { status: 'warning', key: 'notValidClassic', confirmable: true }
      : { status: 'error', key: 'notValidDefault' };
  }
  if (answer.trim() === 'Missing Interface Folder') return { status: 'error', key: 'missingAddons', missingFolders: true };
  if (answer.trim() === 'Custom Launcher') {
    return classic
      ? { status: 'warning', key: 'customLauncherClassic', confirmable: true }
      : { status: 'error', key: 'customLauncherDefault' };
  }
  const version = versionFromAnswer(answer);
  if (version) {
    const ranges = EXPANSIONS[expansion].ranges;
    if (inRange(version, ranges[kind])) return { status: 'success', key: 'matches', params: { expansion: label } };
    const other: ClientKind = classic ? 'default' : 'classic';
    if (inRange(version, ranges[other])) {
      return {
        status: 'error',
        key: 'wrongClientType',
        params: { wrongClientType: KIND_LABEL[other], expansion: label, correctClientType: KIND_LABEL[kind] },
      };
    }
    const detected = EXPANSION_KEYS.find(
      (key) => key !== expansion && (inRange(version, EXPANSIONS[key].ranges.default) || inRange(version, EXPANSIONS[key].ranges.classic)),
    );
    if (detected) {
      return { status: 'error', key: 'otherExpansion', params: { detectedExpansion: EXPANSIONS[detected].label, selectedExpansion: label } };
    }
  }
  return classic
    ? { status: 'warning', key: 'unconfirmedClassic', params: { expansion: label }, confirmable: true }
    : { status: 'error', key: 'noMatch', params: { expansion: label } };
}
