// The pure rules of Classic installs: which file to take, how downloads are named and how
// their progress is shown, which folders an archive installed, and the retry waits.
import type { ClassicExpansion } from './expansions';
import type { CfFile } from './model';

const RELEASE = 1;
const BETA = 2;

/** Release before beta before alpha, then newest date, then most downloads, then highest id. */
export function orderFiles(files: readonly CfFile[]): CfFile[] {
  const rank = (f: CfFile) => (f.releaseType === 1 || f.releaseType === 2 || f.releaseType === 3 ? f.releaseType : 4);
  const time = (f: CfFile) => {
    const t = Date.parse(f.fileDate ?? '');
    return Number.isFinite(t) ? t : 0;
  };
  return [...files].sort(
    (a, b) => rank(a) - rank(b) || time(b) - time(a) || (b.downloadCount ?? 0) - (a.downloadCount ?? 0) || b.id - a.id,
  );
}

export class NoFileError extends Error {}

/** The files an install may take: those listing the target version, else any of the expansion's. */
export function compatibleFiles(files: readonly CfFile[], expansion: ClassicExpansion, targetVersion?: string | null): CfFile[] {
  if (targetVersion) {
    const found = files.filter((f) => (f.gameVersions ?? []).includes(targetVersion));
    if (!found.length) throw new NoFileError(`No files available for version ${targetVersion}`);
    return found;
  }
  const found = files.filter((f) => (f.gameVersions ?? []).some((v) => expansion.versions.includes(v)));
  if (!found.length) {
    const seen = [...new Set(files.flatMap((f) => f.gameVersions ?? []))];
    throw new NoFileError(
      `No compatible files found for ${expansion.key}. Available versions: ${seen.join(', ')}. This addon may not support ${expansion.key} yet.`,
    );
  }
  return found;
}

/** A reinstall keeps to the tracked channel: release only, release or beta; else the first file. */
export function pickForChannel(ordered: readonly CfFile[], trackedReleaseType?: number | null): CfFile | undefined {
  if (trackedReleaseType === RELEASE) return ordered.find((f) => f.releaseType === RELEASE) ?? ordered[0];
  if (trackedReleaseType === BETA) return ordered.find((f) => f.releaseType === RELEASE || f.releaseType === BETA) ?? ordered[0];
  return ordered[0];
}

/** Files a tracked addon may move to: tracked release → releases; beta → release or beta; else any. */
export function allowedForChannel(files: readonly CfFile[], trackedReleaseType?: number | null): CfFile[] {
  if (trackedReleaseType === RELEASE) return files.filter((f) => f.releaseType === RELEASE);
  if (trackedReleaseType === BETA) return files.filter((f) => f.releaseType === RELEASE || f.releaseType === BETA);
  return [...files];
}

/** The version an installed addon is checked against: its single tracked version, else the expansion's first it lists. */
export function targetVersionOf(gameVersions: readonly string[] | undefined, expansion: ClassicExpansion): string {
  const tracked = (gameVersions ?? []).filter(Boolean);
  if (tracked.length === 1) return tracked[0] as string;
  return expansion.versions.find((v) => tracked.includes(v)) ?? (expansion.versions[0] as string);
}

/**
 * The newer file for an installed addon: the first in order among the files for its version
 * on its channel whose id is higher than the tracked one. Never an older file.
 */
export function newerFile(files: readonly CfFile[], trackedFileId: number, trackedReleaseType: number | null | undefined, version: string): CfFile | null {
  const listed = files.filter((f) => (f.gameVersions ?? []).includes(version));
  const candidates = orderFiles(allowedForChannel(listed, trackedReleaseType)).filter((f) => f.id > trackedFileId);
  return candidates[0] ?? null;
}

/** "cf-<id>-<ms>-<name>": the name's last segment with unsafe runs replaced, ".zip" ensured. */
export function archiveName(addonId: number, nowMs: number, fileName: string | undefined): string {
  const last = String(fileName ?? '').split(/[/\\]/).pop() ?? '';
  let safe = last.replace(/[^A-Za-z0-9._-]+/g, '_');
  if (!safe) safe = 'addon.zip';
  else if (!safe.toLowerCase().endsWith('.zip')) safe += '.zip';
  return `cf-${addonId}-${nowMs}-${safe}`;
}

/**
 * Download progress (0–90) from an `addon-download-progress` event. With a known total (or
 * the file's expected size) the bytes decide; without any, the event's percent is ignored
 * (a core without a total cannot know it) and a ramp of 3 % per 128 KiB from 5 %, capped at 85 %.
 */
export function downloadProgress(event: { loaded?: number | null; total?: number | null; percent?: number | null }, expectedSize?: number | null): number {
  const loaded = Math.max(0, Number(event.loaded ?? 0));
  const total = Number(event.total ?? 0) > 0 ? Number(event.total) : Number(expectedSize ?? 0) > 0 ? Number(expectedSize) : 0;
  if (total > 0) return Math.min(90, (loaded / total) * 90);
  return Math.min(85, 5 + 3 * Math.floor(loaded / (128 * 1024)));
}

/** Wait before attempt n+1 (n ≥ 1): base × 1.5^(n−1). */
export function retryWait(baseMs: number, attempt: number): number {
  return baseMs * 1.5 ** (attempt - 1);
}

const reduce = (name: string) => name.toLowerCase().replace(/[^a-z0-9]/g, '');

/** Folder names as the tracking file lists them: names, objects with name/folderName, or an object's keys. */
export function moduleNames(modules: unknown): string[] {
  if (Array.isArray(modules)) {
    return modules
      .map((m) => (typeof m === 'string' ? m : typeof m === 'object' && m ? String((m as { name?: unknown; folderName?: unknown }).name ?? (m as { folderName?: unknown }).folderName ?? '') : ''))
      .filter(Boolean);
  }
  if (modules && typeof modules === 'object') return Object.keys(modules);
  return [];
}

/** A folder name that stays inside AddOns: one plain segment. */
export function isPlainFolderName(name: string): boolean {
  return name !== '' && name !== '.' && name !== '..' && !/[/\\:\0]/.test(name) && !name.startsWith('.');
}

/**
 * The folders an extraction installed: the new entries; else the file's module folders that
 * exist; else folders named like the addon (or its slug), alone or followed by "_".
 */
export function installedFolders(input: { before: readonly string[]; after: readonly string[]; modules: readonly string[]; name: string; slug?: string }): string[] {
  const before = new Set(input.before.map((n) => n.toLowerCase()));
  const added = input.after.filter((n) => !before.has(n.toLowerCase()));
  if (added.length) return added;
  const existing = new Map(input.after.map((n) => [n.toLowerCase(), n]));
  const modules = input.modules.filter(isPlainFolderName).flatMap((m) => existing.get(m.toLowerCase()) ?? []);
  if (modules.length) return modules;
  const keys = [reduce(input.name), reduce(input.slug ?? '')].filter(Boolean);
  return input.after.filter((folder) => {
    const r = reduce(folder);
    const lower = folder.toLowerCase();
    return keys.some((k) => r === k || (lower.includes('_') && reduce(lower.slice(0, lower.indexOf('_'))) === k));
  });
}
