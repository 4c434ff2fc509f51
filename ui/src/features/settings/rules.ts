// Small rules of the settings page: sizes, the clear-cache summary, the eased export
// percentage and the texts of backup results.
import type { ClearCacheResult, SetupExportResult, SetupImportResult } from '@/native/commands';

type Translate = (key: string, params?: Record<string, unknown>) => string;

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

/** Base 1024; one decimal below 10 (none for bytes): 1.5 MB, 12 MB, 512 B. */
export function formatSize(bytes: number): string {
  let value = Number.isFinite(bytes) && bytes > 0 ? bytes : 0;
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  if (unit === 0) return `${Math.round(value)} B`;
  const text = value < 10 ? value.toFixed(1) : String(Math.round(value));
  return `${text === '10.0' ? '10' : text} ${UNITS[unit]}`;
}

export type ToastKind = 'success' | 'warning' | 'info';

/** The toast after clear_cache. */
export function clearCacheSummary(result: ClearCacheResult, t: Translate): { message: string; type: ToastKind } {
  const freed = Number(result.freedBytes) || 0;
  const remaining = Number(result.remainingBytes) || 0;
  const failed = Array.isArray(result.failed) ? result.failed.length : 0;
  let message: string;
  let type: ToastKind;
  if (freed > 0) {
    message = t('settings.cache.cleared', { size: formatSize(freed) });
    type = 'success';
  } else if (remaining > 0) {
    message = t('settings.cache.stillInUse', { size: formatSize(remaining) });
    type = 'warning';
  } else {
    message = t('settings.cache.nothing');
    type = 'info';
  }
  if (failed > 0) {
    message += t('settings.cache.skippedInUse', { count: failed });
    type = 'warning';
  }
  return { message, type };
}

export const EASE_TICK_MS = 80;

/** A progress event's percent as a target: 0–100, never below the last one. */
export function nextTarget(previous: number, percent: unknown): number {
  const value = Math.min(100, Math.max(0, Math.round(Number(percent) || 0)));
  return Math.max(previous, value);
}

/** One 80 ms step of the shown percentage towards the target: at least 1, at most an eighth of the distance. */
export function easeStep(shown: number, target: number): number {
  if (shown >= target) return shown;
  const distance = target - shown;
  return Math.min(target, shown + Math.max(1, Math.floor(distance / 8)));
}

const isPermission = (code: unknown) => code === 'EACCES' || code === 'EPERM';

export type BackupOutcome = { kind: 'success' | 'canceled' | 'error'; message: string };

export function exportOutcome(result: SetupExportResult, t: Translate): BackupOutcome {
  if (result.success) return { kind: 'success', message: t('settings.transfer.exportDone') };
  if (result.canceled) return { kind: 'canceled', message: t('settings.transfer.exportCanceled') };
  if (isPermission(result.errorCode)) return { kind: 'error', message: t('settings.transfer.exportPermission') };
  return { kind: 'error', message: result.message || t('settings.transfer.exportFailed') };
}

export function importOutcome(result: SetupImportResult, t: Translate): BackupOutcome {
  if (result.success) {
    const restored = Array.isArray(result.restoredPaths) ? result.restoredPaths.length : 0;
    const skipped = Array.isArray(result.skippedPaths) ? result.skippedPaths : [];
    let message = t('settings.transfer.importDone', { count: restored });
    if (skipped.length > 0) message += t('settings.transfer.importSkipped', { paths: skipped.join(', ') });
    return { kind: 'success', message };
  }
  if (isPermission(result.errorCode)) return { kind: 'error', message: t('settings.transfer.importPermission') };
  return { kind: 'error', message: result.message || t('settings.transfer.importFailed') };
}
