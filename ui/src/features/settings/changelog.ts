// Changelog records of the web service as the changelog dialog shows them: the app's own
// entries with at least one change, newest five.
import { htmlToText } from '@/lib/html';
import type { ChangelogRecord } from '@/lib/webService';

export const CHANGELOG_SHOWN = 5;

export interface ChangelogEntry {
  key: string;
  version: string;
  type: string;
  changes: string[];
  date: string;
}

const DATE = new Intl.DateTimeFormat('en-GB', { day: 'numeric', month: 'long', year: 'numeric' });

/** Day, month name and year; a value that is no date is shown as it is. */
export function changelogDate(value: string): string {
  const ymd = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.trim());
  const date = ymd ? new Date(Number(ymd[1]), Number(ymd[2]) - 1, Number(ymd[3])) : new Date(value);
  return value.trim() === '' || Number.isNaN(date.getTime()) ? value : DATE.format(date);
}

export function toChangelogEntry(record: ChangelogRecord, position: number): ChangelogEntry {
  const meta = record?.meta_box ?? {};
  const version = htmlToText(meta.changelog_version) || htmlToText(record?.title?.rendered) || String(record?.id ?? '');
  const changes = String(meta.changelog_improvements ?? '')
    .replace(/<br\s*\/?>|<\/li>|<\/p>/gi, '\n')
    .split(/\r?\n/)
    .map((line) => htmlToText(line))
    .filter((line) => line !== '');
  const rawDate = meta.changelog_date || (typeof record?.date === 'string' ? record.date.slice(0, 10) : '');
  return {
    key: `${record?.id ?? 'entry'}-${position}`,
    version,
    type: meta.changelog_type || 'app',
    changes,
    date: rawDate ? changelogDate(rawDate) : '',
  };
}

export function changelogEntries(records: readonly ChangelogRecord[]): ChangelogEntry[] {
  return records
    .map(toChangelogEntry)
    .filter((entry) => entry.type === 'app' && entry.changes.length > 0)
    .slice(0, CHANGELOG_SHOWN);
}
