// Sizes, speed and remaining time of the Downloads dialog.
import type { DownloadRecord } from './downloadsList';

type Translate = (key: string, params?: Record<string, unknown>) => string;

const UNITS = ['B', 'KB', 'MB', 'GB'];

export function formatBytes(bytes: number): string {
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${Number(value.toFixed(2))} ${UNITS[unit]}`;
}

export interface TransferFigures {
  /** Bytes per second, or null while unknown. */
  speed: number | null;
  /** Seconds left, or null while unknown. */
  remaining: number | null;
}

export function transferFigures(download: Pick<DownloadRecord, 'downloadedBytes' | 'totalBytes' | 'startTime'>, now: number): TransferFigures {
  const downloaded = download.downloadedBytes ?? 0;
  const seconds = (now - download.startTime) / 1000;
  const speed = seconds > 0 && downloaded > 0 ? downloaded / seconds : null;
  const total = download.totalBytes;
  const remaining = speed && total ? Math.max(0, total - downloaded) / speed : null;
  return { speed, remaining };
}

export function formatRemaining(seconds: number | null, t: Translate): string {
  if (seconds === null || !Number.isFinite(seconds)) return t('modals.downloads.calculating');
  const whole = Math.round(seconds);
  if (whole < 60) return t('modals.downloads.secondsRemaining', { seconds: whole });
  return t('modals.downloads.minutesRemaining', { minutes: Math.floor(whole / 60), seconds: whole % 60 });
}

/** "1.5 MB / 4 MB • 512 KB/s • 5s remaining", or the percentage when the size is unknown. */
export function progressLine(download: DownloadRecord, now: number, t: Translate): string {
  if (!download.totalBytes) return `${Math.round(download.progress)}%`;
  const { speed, remaining } = transferFigures(download, now);
  const done = formatBytes(download.downloadedBytes ?? 0);
  const rate = speed === null ? t('modals.downloads.calculating') : `${formatBytes(speed)}/s`;
  return `${done} / ${formatBytes(download.totalBytes)} • ${rate} • ${formatRemaining(remaining, t)}`;
}
