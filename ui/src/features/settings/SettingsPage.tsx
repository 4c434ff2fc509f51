import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { ChangelogDialog } from './ChangelogDialog';
import { ProfileCard } from './ProfileCard';

// The settings page. For now it holds the account (profile card) and the program's version
// with its changelog; the other settings join it in their own changes.
export function SettingsPage({ appVersion }: { appVersion: string }) {
  const { t } = useTranslation();
  const [changelogOpen, setChangelogOpen] = useState(false);
  return (
    <main className="page settings-page" data-testid="page-settings">
      <header className="page-header">
        <h1 className="page-title">
          <i className="bi bi-gear" aria-hidden="true" /> {t('settings.title')}
        </h1>
        <p className="page-subtitle">{t('settings.subtitle')}</p>
      </header>
      <ProfileCard />
      <section className="card about-card">
        <div>
          <h2 className="card-title">{t('settings.about')}</h2>
          <p className="muted" data-testid="settings-version">{t('sidebarNav.version', { version: appVersion })}</p>
        </div>
        <button type="button" className="button button-ghost" data-testid="open-changelog" onClick={() => setChangelogOpen(true)}>
          <i className="bi bi-journal-text" aria-hidden="true" /> {t('modals.changelog.title')}
        </button>
      </section>
      <ChangelogDialog open={changelogOpen} onOpenChange={setChangelogOpen} />
    </main>
  );
}
