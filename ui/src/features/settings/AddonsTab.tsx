import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Tip } from '@/components/Tip';
import { Choice, Field, Toggle } from './Field';
import { PAGINATION_KEY, readPagination, type PaginationMode } from './pagePrefs';
import {
  INTERVAL_IDS,
  pageStorage,
  readSilentEnabled,
  readSilentInterval,
  SILENT_CHANGED_EVENT,
  SILENT_ENABLED_KEY,
  SILENT_INTERVAL_KEY,
  writePref,
  type IntervalId,
  type SilentChangedDetail,
} from './silent/prefs';

function announce(detail: SilentChangedDetail): void {
  window.dispatchEvent(new CustomEvent(SILENT_CHANGED_EVENT, { detail }));
}

// Silent updates, their interval and the browse pagination: all applied at once.
export function AddonsTab() {
  const { t } = useTranslation();
  const storage = pageStorage();
  const [enabled, setEnabled] = useState(() => readSilentEnabled(storage));
  const [interval, setIntervalId] = useState<IntervalId>(() => readSilentInterval(storage));
  const [pagination, setPagination] = useState<PaginationMode>(() => readPagination(storage));

  const toggle = (value: boolean) => {
    setEnabled(value);
    writePref(storage, SILENT_ENABLED_KEY, String(value));
    announce({ enabled: value });
  };

  const changeInterval = (value: IntervalId) => {
    setIntervalId(value);
    writePref(storage, SILENT_INTERVAL_KEY, value);
    announce({ enabled, intervalId: value, intervalChanged: true });
  };

  const changePagination = (mode: PaginationMode) => {
    setPagination(mode);
    writePref(storage, PAGINATION_KEY, mode);
    window.dispatchEvent(new CustomEvent('browsePaginationModeChanged', { detail: { mode } }));
  };

  const intervalSelect = (
    <span>
      <Choice
        label={t('settings.silent.interval')}
        testId="silent-interval"
        value={interval}
        disabled={!enabled}
        options={INTERVAL_IDS.map((id) => ({ value: id, label: t(`settings.silent.intervals.${id}`) }))}
        onChange={changeInterval}
      />
    </span>
  );

  return (
    <section className="card settings-card">
      <Field label={t('settings.silent.title')} hint={t('settings.silent.hint')}>
        <Toggle label={t('settings.silent.title')} testId="silent-updates" checked={enabled} onChange={toggle} />
      </Field>
      <Field label={t('settings.silent.interval')} hint={t('settings.silent.intervalHint')}>
        {enabled ? intervalSelect : <Tip text={t('settings.silent.enableFirst')}>{intervalSelect}</Tip>}
      </Field>
      <Field label={t('settings.pagination.title')} hint={t('settings.pagination.hint')}>
        <Choice
          label={t('settings.pagination.title')}
          testId="browse-pagination"
          value={pagination}
          options={[
            { value: 'infinite', label: t('settings.pagination.infinite') },
            { value: 'pages', label: t('settings.pagination.pages') },
          ]}
          onChange={changePagination}
        />
      </Field>
    </section>
  );
}
