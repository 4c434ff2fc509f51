import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Bar, BarChart, CartesianGrid, Cell, Line, LineChart, Pie, PieChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { focusDialogItself } from '@/components/dialogFocus';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import { currentLanguage, currentLocale } from '@/i18n/i18n';
import type { PlaySession } from '@/native/commands';
import { getNative } from '@/native/native';
import {
  dateLocale,
  formatDay,
  formatDuration,
  formatTime,
  monthlySeries,
  newestFirst,
  realmlistSeries,
  totalHours,
  weeklySeries,
} from './sessionStats';

const PAGE = 6;
const PIE_COLOURS = ['#f0b429', '#3fa7f5', '#3ed598', '#f2665a', '#b66bf2', '#e89a4f', '#4fd1d9', '#d8c85a'];
const AXIS = { stroke: '#8a867e', fontSize: 11 };
const TOOLTIP = { contentStyle: { background: '#1c1c1c', border: '1px solid #333', color: '#eee' }, itemStyle: { color: '#eee' } };

export type SessionsView = { kind: 'single'; session: PlaySession } | { kind: 'all' };

function useUnits() {
  const { t } = useTranslation();
  // Raw templates: the numbers are filled in by formatDuration.
  return { short: t('sessions.duration.short', { minutes: '{{minutes}}' }), long: t('sessions.duration.long', { hours: '{{hours}}', minutes: '{{minutes}}' }) };
}

function SingleSession({ session }: { session: PlaySession }) {
  const { t } = useTranslation();
  const units = useUnits();
  const locale = dateLocale(currentLanguage(), currentLocale());
  return (
    <div className="dialog-body session-single" data-testid="session-summary">
      <p className="muted">{t('sessions.single.intro')}</p>
      <div className="session-card">
        <div className="session-day">{formatDay(session.startTime, locale)}</div>
        <div className="session-realm"><i className="bi bi-hdd-network" aria-hidden="true" /> {session.realmlist || t('sessions.noRealmlist')}</div>
        <p>{t('sessions.single.playedFor', { duration: formatDuration(session.durationMinutes, units) })}</p>
        <p className="muted">{t('sessions.single.fromTo', { start: formatTime(session.startTime, locale), end: formatTime(session.endTime, locale) })}</p>
      </div>
    </div>
  );
}

function Charts({ sessions }: { sessions: PlaySession[] }) {
  const { t } = useTranslation();
  const [chart, setChart] = useState<'weekly' | 'monthly'>('weekly');
  const weekly = useMemo(() => weeklySeries(sessions).map((d) => ({ ...d, label: t(`sessions.days.${d.day}`) })), [sessions, t]);
  const monthly = useMemo(() => monthlySeries(sessions), [sessions]);
  const realms = useMemo(() => realmlistSeries(sessions, t('sessions.noRealmlist')), [sessions, t]);
  return (
    <div className="session-charts">
      <div className="chart-panel" data-testid="sessions-time-chart">
        <div className="chart-switch" role="tablist">
          {(['weekly', 'monthly'] as const).map((key) => (
            <button key={key} type="button" role="tab" aria-selected={chart === key} data-testid={`chart-${key}`}
              className={`chart-tab${chart === key ? ' active' : ''}`} onClick={() => setChart(key)}>
              {t(`sessions.${key}`)}
            </button>
          ))}
        </div>
        <ResponsiveContainer width="100%" height={200}>
          {chart === 'weekly' ? (
            <BarChart data={weekly}>
              <CartesianGrid stroke="#2a2a2a" vertical={false} />
              <XAxis dataKey="label" tick={AXIS} stroke="#444" />
              <YAxis tick={AXIS} stroke="#444" width={32} />
              <Tooltip {...TOOLTIP} cursor={{ fill: 'rgba(255,255,255,0.04)' }} />
              <Bar dataKey="hours" name={t('sessions.hours')} fill="#f0b429" radius={[3, 3, 0, 0]} isAnimationActive={false} />
            </BarChart>
          ) : (
            <LineChart data={monthly}>
              <CartesianGrid stroke="#2a2a2a" vertical={false} />
              <XAxis dataKey="week" tick={AXIS} stroke="#444" />
              <YAxis tick={AXIS} stroke="#444" width={32} />
              <Tooltip {...TOOLTIP} />
              <Line dataKey="hours" name={t('sessions.hours')} stroke="#3fa7f5" strokeWidth={2} dot={{ r: 3 }} isAnimationActive={false} />
            </LineChart>
          )}
        </ResponsiveContainer>
      </div>
      <div className="chart-panel" data-testid="sessions-realm-chart">
        <ResponsiveContainer width="100%" height={230}>
          <PieChart>
            <Pie data={realms} dataKey="hours" nameKey="name" innerRadius={45} outerRadius={80} stroke="#161616" isAnimationActive={false}>
              {realms.map((entry, i) => (
                <Cell key={entry.name} fill={PIE_COLOURS[i % PIE_COLOURS.length]} />
              ))}
            </Pie>
            <Tooltip {...TOOLTIP} />
          </PieChart>
        </ResponsiveContainer>
        <ul className="pie-legend">
          {realms.map((entry, i) => (
            <li key={entry.name}><span style={{ background: PIE_COLOURS[i % PIE_COLOURS.length] }} />{entry.name}</li>
          ))}
        </ul>
      </div>
    </div>
  );
}

function AllSessions({ exePath }: { exePath: string }) {
  const { t } = useTranslation();
  const units = useUnits();
  const locale = dateLocale(currentLanguage(), currentLocale());
  const [sessions, setSessions] = useState<PlaySession[] | null>(null);
  const [shown, setShown] = useState(PAGE);
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    getNative()
      .loadSessions(exePath)
      .then((list) => setSessions(newestFirst(list)))
      .catch((error: unknown) => {
        console.error('[Sessions] Could not load the sessions:', error);
        setSessions([]);
      });
  }, [exePath]);

  const clearAll = async () => {
    setAsking(false);
    try {
      await getNative().clearSessions(exePath);
      setSessions([]);
      showToastMessage(t('sessions.cleared'), 'success');
    } catch (error) {
      showToastMessage(error instanceof Error ? error.message : String(error), 'error');
    }
  };

  if (sessions === null) return <Spinner />;
  if (sessions.length === 0) {
    return (
      <div className="dialog-body sessions-empty" data-testid="sessions-empty">
        <i className="bi bi-hourglass" aria-hidden="true" />
        <h3>{t('sessions.empty.title')}</h3>
        <ul>
          {(['tracking', 'minimum', 'restart', 'local', 'private'] as const).map((key) => (
            <li key={key}>{t(`sessions.empty.${key}`)}</li>
          ))}
        </ul>
      </div>
    );
  }
  return (
    <div className="dialog-body sessions-all" data-testid="sessions-all">
      <div className="sessions-total">
        <span className="muted">{t('sessions.totalPlaytime')}</span>
        <strong data-testid="sessions-total">{totalHours(sessions)}</strong> <span className="muted">{t('sessions.hours')}</span>
        <button type="button" className="button button-danger-ghost sessions-clear" data-testid="sessions-clear" onClick={() => setAsking(true)}>
          <i className="bi bi-trash" aria-hidden="true" /> {t('sessions.clearAll')}
        </button>
      </div>
      <Charts sessions={sessions} />
      <ul className="session-list" data-testid="session-list">
        {sessions.slice(0, shown).map((s, i) => (
          <li key={`${s.startTime}-${i}`} className="session-item" data-testid="session-item">
            <span className="session-day">{formatDay(s.startTime, locale)}</span>
            <span className="muted">{s.realmlist || t('sessions.noRealmlist')}</span>
            <span className="session-duration">{formatDuration(s.durationMinutes, units)}</span>
            <span className="muted">({formatTime(s.startTime, locale)} – {formatTime(s.endTime, locale)})</span>
          </li>
        ))}
      </ul>
      {shown < sessions.length && (
        <div className="sessions-more">
          <button type="button" className="button button-ghost" data-testid="sessions-more" onClick={() => setShown((n) => n + PAGE)}>{t('sessions.loadMore')}</button>
        </div>
      )}
      <ConfirmDialog open={asking} testId="sessions-clear-dialog" icon="bi-trash" danger title={t('sessions.confirmClear')}
        message={t('sessions.confirmClearText')} confirmLabel={t('sessions.clearAll')} cancelLabel={t('common.cancel')}
        onConfirm={() => void clearAll()} onCancel={() => setAsking(false)} />
    </div>
  );
}

// Play sessions of one client: the summary of the session that just ended, or all of them with charts.
export function SessionsDialog({ view, exePath, onClose }: { view: SessionsView; exePath: string; onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog sessions-dialog" data-testid="sessions-dialog" onOpenAutoFocus={focusDialogItself} aria-describedby={undefined}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <i className="bi bi-clock-history" aria-hidden="true" /> {view.kind === 'single' ? t('sessions.single.title') : t('sessions.all.title')}
            </Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}>
              <i className="bi bi-x-lg" aria-hidden="true" />
            </Dialog.Close>
          </header>
          {view.kind === 'single' ? <SingleSession session={view.session} /> : <AllSessions exePath={exePath} />}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
