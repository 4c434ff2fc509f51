import * as Tabs from '@radix-ui/react-tabs';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useSearchParams } from 'react-router';
import { useStore } from 'zustand';
import { showToastMessage } from '@/components/toasts/toastStore';
import { session } from '@/lib/session/currentUser';
import { loadUserServers, type ServerEntry } from '@/lib/session/userServers';
import { whenNativeReady } from '@/native/native';
import { AddonsTab } from './AddonsTab';
import { ChangelogDialog } from './ChangelogDialog';
import { GeneralTab, startupChoices, type GeneralValues } from './GeneralTab';
import { AboutTab, LanguageTab, SidebarTab } from './OtherTabs';
import { readDefaultTab, readSidebar, readStartupPage, saveSettings, SERVERS_STARTUP, type SidebarPrefs } from './pagePrefs';
import { pageStorage, readSilentEnabled, readSilentInterval, SILENT_CHANGED_EVENT } from './silent/prefs';
import { TransferTab } from './TransferTab';
import './settings.css';

export const SETTINGS_TABS = ['general', 'addons', 'transfer', 'sidebar', 'language', 'about'] as const;
export type SettingsTab = (typeof SETTINGS_TABS)[number];

function tabOf(value: string | null): SettingsTab {
  return SETTINGS_TABS.includes(value as SettingsTab) ? (value as SettingsTab) : 'general';
}

// The settings page: six tabs, and Save for the values that wait for it (start page, default
// tab, sidebar, logging). Silent updates, pagination and the language apply at once.
export function SettingsPage({ appVersion }: { appVersion: string }) {
  const { t } = useTranslation();
  const user = useStore(session, (state) => state.user);
  const [params, setParams] = useSearchParams();
  const tab = tabOf(params.get('tab'));
  const [changelogOpen, setChangelogOpen] = useState(false);
  const [servers, setServers] = useState<ServerEntry[]>([]);
  const [general, setGeneral] = useState<GeneralValues>(() => {
    const storage = pageStorage();
    return { defaultTab: readDefaultTab(storage), startupPage: readStartupPage(storage), devMode: false };
  });
  const [sidebar, setSidebar] = useState<SidebarPrefs>(() => readSidebar(pageStorage()));

  const showTab = (value: string) => setParams(value === 'general' ? {} : { tab: value }, { replace: true });

  useEffect(() => {
    const openLanguage = () => showTab('language');
    window.addEventListener('openLanguageSettings', openLanguage);
    return () => window.removeEventListener('openLanguageSettings', openLanguage);
  });

  useEffect(() => {
    let live = true;
    whenNativeReady()
      .then((native) => native.getDevMode())
      .then((answer) => live && setGeneral((current) => ({ ...current, devMode: Boolean(answer?.enabled) })))
      .catch((error: unknown) => console.error('[Settings] Logging state failed:', error));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!user) return;
    let live = true;
    loadUserServers(user)
      .then((list) => {
        if (!live) return;
        setServers(list);
        // The stored label follows the server's current name.
        const choice = startupChoices(list, SERVERS_STARTUP.label, (id) => t('settings.general.serverN', { id })).find(
          (entry) => entry.value === readStartupPage(pageStorage()).value,
        );
        if (choice && choice.value !== SERVERS_STARTUP.value) {
          setGeneral((current) => ({ ...current, startupPage: { value: choice.value, label: choice.label } }));
        }
      })
      .catch((error: unknown) => console.error('[Settings] Server list failed:', error));
    return () => {
      live = false;
    };
  }, [user, t]);

  const save = async () => {
    const storage = pageStorage();
    saveSettings(storage, window, { sidebar, defaultTab: general.defaultTab, startupPage: general.startupPage });
    try {
      const native = await whenNativeReady();
      await native.setDevMode(general.devMode);
    } catch (error) {
      console.error('[Settings] Logging could not be switched:', error);
    }
    // The scheduler reads the stored silent-update values again.
    window.dispatchEvent(
      new CustomEvent(SILENT_CHANGED_EVENT, {
        detail: { enabled: readSilentEnabled(storage), intervalId: readSilentInterval(storage), intervalChanged: true },
      }),
    );
    showToastMessage(t('settings.saved'), 'success');
  };

  return (
    <main className="page settings-page" data-testid="page-settings">
      <header className="page-header settings-header">
        <div>
          <h1 className="page-title">
            <i className="bi bi-gear" aria-hidden="true" /> {t('settings.title')}
          </h1>
          <p className="page-subtitle">{t('settings.subtitle')}</p>
        </div>
        <button type="button" className="button" data-testid="settings-save" onClick={() => void save()}>
          <i className="bi bi-check2" aria-hidden="true" /> {t('settings.save')}
        </button>
      </header>
      <Tabs.Root value={tab} onValueChange={showTab}>
        <Tabs.List className="tabs settings-tabs" aria-label={t('settings.title')}>
          {SETTINGS_TABS.map((id) => (
            <Tabs.Trigger key={id} value={id} className="tab" data-testid={`settings-tab-${id}`}>
              {t(`settings.tabs.${id}`)}
            </Tabs.Trigger>
          ))}
        </Tabs.List>
        <Tabs.Content value="general" className="settings-panel">
          <GeneralTab values={general} servers={servers} onChange={(changes) => setGeneral((current) => ({ ...current, ...changes }))} />
        </Tabs.Content>
        <Tabs.Content value="addons" className="settings-panel">
          <AddonsTab />
        </Tabs.Content>
        <Tabs.Content value="transfer" className="settings-panel">
          <TransferTab servers={servers} />
        </Tabs.Content>
        <Tabs.Content value="sidebar" className="settings-panel">
          <SidebarTab value={sidebar} onChange={(changes) => setSidebar((current) => ({ ...current, ...changes }))} />
        </Tabs.Content>
        <Tabs.Content value="language" className="settings-panel">
          <LanguageTab />
        </Tabs.Content>
        <Tabs.Content value="about" className="settings-panel">
          <AboutTab appVersion={appVersion} onChangelog={() => setChangelogOpen(true)} />
        </Tabs.Content>
      </Tabs.Root>
      <ChangelogDialog open={changelogOpen} onOpenChange={setChangelogOpen} />
    </main>
  );
}
