import { describe, expect, it, vi } from 'vitest';
import { i18n, t } from '@/i18n/i18n';
import { reportPass } from './silent/silentUpdates';
import { clearCacheSummary, easeStep, exportOutcome, formatSize, importOutcome, nextTarget } from './rules';

void i18n;

describe('settings rules', () => {
  it.each([
    [0, '0 B'],
    [512, '512 B'],
    [1536, '1.5 KB'],
    [1.5 * 1024 * 1024, '1.5 MB'],
    [12 * 1024 * 1024 + 300_000, '12 MB'],
    [10 * 1024 - 1, '10 KB'],
    [3 * 1024 ** 4, '3.0 TB'],
    [5 * 1024 ** 5, '5120 TB'],
  ])('%d bytes read %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });

  it.each([
    [{ freedBytes: 2048, remainingBytes: 0, failed: [] }, 'Cleared 2.0 KB of cache.', 'success'],
    [{ freedBytes: 0, remainingBytes: 1536, failed: [] }, 'Cache could not be cleared. 1.5 KB still in use (try restarting Brimvale).', 'warning'],
    [{ freedBytes: 0, remainingBytes: 0, failed: [] }, 'Nothing to clear.', 'info'],
    [{ freedBytes: 100, remainingBytes: 50, failed: ['/x (busy)', '/y (busy)'] }, 'Cleared 100 B of cache. Skipped 2 item(s) in use.', 'warning'],
  ])('clear cache %j', (result, message, type) => {
    expect(clearCacheSummary(result, t)).toEqual({ message, type });
  });

  it('eases the export percentage towards the target, never backwards', () => {
    expect(nextTarget(40, 30)).toBe(40);
    expect(nextTarget(40, 250)).toBe(100);
    expect(nextTarget(0, 'x')).toBe(0);
    const steps = [0];
    for (let shown = 0; shown < 100; ) steps.push((shown = easeStep(shown, 100)));
    expect(steps.slice(0, 4)).toEqual([0, 12, 23, 32]);
    expect(steps.every((value, i) => i === 0 || value - (steps[i - 1] ?? 0) >= 1)).toBe(true);
    expect(easeStep(97, 100)).toBe(98);
    expect(easeStep(60, 50)).toBe(60);
  });

  it.each([
    [{ success: true }, 'success', 'Backup created successfully.'],
    [{ success: false, canceled: true }, 'canceled', 'Backup export canceled.'],
    [{ success: false, errorCode: 'EPERM', message: 'denied' }, 'error', 'Brimvale could not save the backup due to permissions. Try a folder you own, or fix write permissions for that folder.'],
    [{ success: false, errorCode: 'ENOENT', message: 'Selected source directory does not exist.' }, 'error', 'Selected source directory does not exist.'],
    [{ success: false }, 'error', 'Failed to export setup backup.'],
  ])('export answer %j', (result, kind, message) => {
    expect(exportOutcome(result, t)).toEqual({ kind, message });
  });

  it.each([
    [{ success: true, restoredPaths: ['WTF'], skippedPaths: ['../evil', 'C:/x'] }, 'Setup imported successfully. Restored 1 path(s). Skipped: ../evil, C:/x.'],
    [{ success: true, restoredPaths: ['WTF', 'Interface'], skippedPaths: [] }, 'Setup imported successfully. Restored 2 path(s).'],
    [{ success: false, errorCode: 'EACCES' }, 'Brimvale could not write files to this target path due to permissions. Close WoW, pick a writable folder, or fix write permissions for that folder.'],
    [{ success: false, errorCode: 'INVALID_BACKUP', message: 'Invalid backup metadata schema.' }, 'Invalid backup metadata schema.'],
  ])('import answer %j', (result, message) => {
    expect(importOutcome(result, t).message).toBe(message);
  });

  it.each([
    [{ updated: 2, failed: 0 }, '2 addon(s) updated automatically.', 'success', true],
    [{ updated: 2, failed: 1 }, '2 addon(s) updated automatically, 1 failed.', 'warning', true],
    [{ updated: 0, failed: 3 }, 'Silent updates failed for 3 addon(s).', 'error', false],
  ])('pass summary %j', (counts, message, type, withAction) => {
    const toast = vi.fn();
    const open = vi.fn();
    reportPass({ ...counts, names: [] }, t, toast, open);
    const [text, kind, options] = toast.mock.calls[0] ?? [];
    expect([text, kind, options.duration]).toEqual([message, type, 10_000]);
    expect(options.actionLabel === 'View updates').toBe(withAction);
    options.onAction?.();
    expect(open).toHaveBeenCalledTimes(withAction ? 1 : 0);
  });
});
