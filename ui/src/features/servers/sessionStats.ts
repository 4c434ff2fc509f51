// Figures of the sessions dialog: totals, the chart series and the texts of durations and
// dates. Pure functions of the recorded sessions.
import type { PlaySession } from '@/native/commands';

export const WEEKDAY_KEYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'] as const;

/** Hours with one decimal, for chart values. */
export function chartHours(minutes: number): number {
  return Math.round((minutes / 60) * 10) / 10;
}

function minutesOf(session: PlaySession): number {
  return Number.isFinite(session.durationMinutes) ? session.durationMinutes : 0;
}

/** The month-week key of a date: "2026-01-Week5" for the 31st ((day - 1) div 7 + 1). */
export function monthWeekKey(date: Date): string {
  const month = String(date.getMonth() + 1).padStart(2, '0');
  return `${date.getFullYear()}-${month}-Week${Math.floor((date.getDate() - 1) / 7) + 1}`;
}

export function newestFirst(sessions: readonly PlaySession[]): PlaySession[] {
  return [...sessions].sort((a, b) => Date.parse(b.startTime) - Date.parse(a.startTime));
}

export function totalHours(sessions: readonly PlaySession[]): number {
  return Math.floor(sessions.reduce((sum, s) => sum + minutesOf(s), 0) / 60);
}

/** Hours per weekday, Sunday first (local time of the start). */
export function weeklySeries(sessions: readonly PlaySession[]): { day: (typeof WEEKDAY_KEYS)[number]; hours: number }[] {
  const minutes = new Array<number>(7).fill(0);
  for (const s of sessions) {
    const start = new Date(s.startTime);
    if (!Number.isNaN(start.getTime())) minutes[start.getDay()] = (minutes[start.getDay()] ?? 0) + minutesOf(s);
  }
  return WEEKDAY_KEYS.map((day, i) => ({ day, hours: chartHours(minutes[i] ?? 0) }));
}

/** Hours per month-week key, keys sorted. */
export function monthlySeries(sessions: readonly PlaySession[]): { week: string; hours: number }[] {
  const minutes = new Map<string, number>();
  for (const s of sessions) {
    const start = new Date(s.startTime);
    if (Number.isNaN(start.getTime())) continue;
    const key = monthWeekKey(start);
    minutes.set(key, (minutes.get(key) ?? 0) + minutesOf(s));
  }
  return [...minutes.keys()].sort().map((week) => ({ week, hours: chartHours(minutes.get(week) ?? 0) }));
}

/** Hours per realmlist (sessions without one under the given label). */
export function realmlistSeries(sessions: readonly PlaySession[], unknownLabel: string): { name: string; hours: number }[] {
  const minutes = new Map<string, number>();
  for (const s of sessions) {
    const name = s.realmlist?.trim() || unknownLabel;
    minutes.set(name, (minutes.get(name) ?? 0) + minutesOf(s));
  }
  return [...minutes.entries()].map(([name, m]) => ({ name, hours: chartHours(m) }));
}

/** Catalogue templates of a duration: "{{minutes}} min" and "{{hours}}h {{minutes}}m" in English. */
export interface DurationTemplates {
  short: string;
  long: string;
}

/** The rounded minutes under an hour, else hours and minutes. */
export function formatDuration(minutes: number, templates: DurationTemplates): string {
  const rounded = Math.round(Number.isFinite(minutes) ? minutes : 0);
  const fill = (template: string, values: Record<string, number>) =>
    template.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (name in values ? String(values[name]) : whole));
  if (rounded < 60) return fill(templates.short, { minutes: rounded });
  return fill(templates.long, { hours: Math.floor(rounded / 60), minutes: rounded % 60 });
}

/** Dates follow the language for English, Bulgarian and Spanish, and the English (US) form otherwise. */
export function dateLocale(language: string, languageLocale: string): string {
  return ['en', 'bg', 'es'].includes(language) ? languageLocale : 'en-US';
}

export function formatDay(iso: string, locale: string): string {
  return new Date(iso).toLocaleDateString(locale, { weekday: 'long', day: 'numeric', month: 'long' });
}

export function formatTime(iso: string, locale: string): string {
  return new Date(iso).toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' });
}
