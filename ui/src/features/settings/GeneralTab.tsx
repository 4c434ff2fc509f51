import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastMessage } from '@/components/toasts/toastStore';
import { whenNativeReady } from '@/native/native';
import type { ServerEntry } from '@/lib/session/userServers';
import { serverRouteId } from '@/lib/session/userServers';
import { Choice, Field, Toggle } from './Field';
import { ProfileCard } from './ProfileCard';
import { DEFAULT_TABS, SERVERS_STARTUP, type DefaultTab, type StartupPage } from './pagePrefs';
import { clearCacheSummary, formatSize } from './rules';

export interface GeneralValues {
  defaultTab: DefaultTab;
  startupPage: StartupPage;
  devMode: boolean;
}

/** Startup choices: the servers page, then one per server ("server-" + its id). */
export function startupChoices(servers: readonly ServerEntry[], serversLabel: string, unnamed: (id: string) => string) {
  return [
    { value: SERVERS_STARTUP.value, label: serversLabel },
    ...servers.map((server, index) => {
      const id = serverRouteId(server, index);
      const name = typeof server.s_name === 'string' && server.s_name.trim() ? server.s_name.trim() : unnamed(id);
      return { value: `server-${id}`, label: name };
    }),
  ];
}

function CacheRow() {
  const { t } = useTranslation();
  const [size, setSize] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);

  const load = useCallback(async () => {
    setSize(null);
    try {
      const native = await whenNativeReady();
      setSize(Number((await native.getCacheInfo()).totalBytes) || 0);
    } catch (error) {
      console.error('[Settings] Cache size failed:', error);
      setSize(0);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const clear = async () => {
    setBusy(true);
    try {
      const native = await whenNativeReady();
      const { message, type } = clearCacheSummary(await native.clearCache(), t);
      showToastMessage(message, type);
    } catch (error) {
      console.error('[Settings] Clearing the cache failed:', error);
      showToastMessage(t('settings.cache.failed'), 'error');
    } finally {
      setBusy(false);
      void load();
    }
  };

  return (
    <Field label={t('settings.cache.title')} hint={t('settings.cache.hint')} testId="settings-cache">
      <span className="muted" data-testid="cache-size">{size === null ? t('settings.cache.calculating') : formatSize(size)}</span>
      <button type="button" className="button button-ghost" data-testid="clear-cache" disabled={busy || !size} onClick={() => void clear()}>
        <i className="bi bi-trash3" aria-hidden="true" /> {t('settings.cache.clear')}
      </button>
    </Field>
  );
}

function LogPath() {
  const { t } = useTranslation();
  const [path, setPath] = useState('');
  useEffect(() => {
    let live = true;
    whenNativeReady()
      .then((native) => native.getDevLogPath())
      .then((value) => live && setPath(String(value ?? '')))
      .catch((error: unknown) => console.error('[Settings] Log path failed:', error));
    return () => {
      live = false;
    };
  }, []);
  if (!path) return null;
  return (
    <div className="settings-log-path">
      <span className="muted" data-testid="log-path">{t('settings.logging.file', { path })}</span>
      <button
        type="button"
        className="button button-ghost"
        data-testid="log-reveal"
        onClick={() => void whenNativeReady().then((native) => native.showItemInFolder(path))}
      >
        <i className="bi bi-folder2-open" aria-hidden="true" /> {t('settings.logging.showInFolder')}
      </button>
    </div>
  );
}

export function GeneralTab({ values, servers, onChange }: {
  values: GeneralValues;
  servers: readonly ServerEntry[];
  onChange: (changes: Partial<GeneralValues>) => void;
}) {
  const { t } = useTranslation();
  const startup = startupChoices(servers, t('settings.general.serversPage'), (id) => t('settings.general.serverN', { id }));
  const startupValue = startup.some((choice) => choice.value === values.startupPage.value) ? values.startupPage.value : SERVERS_STARTUP.value;
  return (
    <div className="settings-stack">
      <ProfileCard />
      <section className="card settings-card">
        <Field label={t('settings.general.defaultTab')} hint={t('settings.general.defaultTabHint')}>
          <Choice
            label={t('settings.general.defaultTab')}
            testId="default-tab"
            value={values.defaultTab}
            options={DEFAULT_TABS.map((tab) => ({ value: tab, label: t(`settings.general.tabs.${tab}`) }))}
            onChange={(defaultTab) => onChange({ defaultTab })}
          />
        </Field>
        <Field label={t('settings.general.startupPage')} hint={t('settings.general.startupPageHint')}>
          <Choice
            label={t('settings.general.startupPage')}
            testId="startup-page"
            value={startupValue}
            options={startup}
            onChange={(value) => {
              const choice = startup.find((entry) => entry.value === value);
              onChange({ startupPage: value === SERVERS_STARTUP.value ? SERVERS_STARTUP : { value, label: choice?.label ?? value } });
            }}
          />
        </Field>
        <CacheRow />
        <Field label={t('settings.logging.title')} hint={t('settings.logging.hint')}>
          <Toggle label={t('settings.logging.title')} testId="dev-mode" checked={values.devMode} onChange={(devMode) => onChange({ devMode })} />
        </Field>
        {values.devMode && <LogPath />}
      </section>
    </div>
  );
}
