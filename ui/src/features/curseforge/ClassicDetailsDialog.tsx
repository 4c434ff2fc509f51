import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { focusDialogItself } from '@/components/dialogFocus';
import { htmlToText } from '@/lib/html';
import { useStore } from 'zustand';
import type { ClassicPlace } from './classicEngine';
import { installedStore, refreshInstalled, type ClassicProviders } from './classicPage';
import { JobProgress, Logo, useJob } from './JobProgress';
import type { CfAddon } from './model';

const SHOWN_CATEGORIES = 3;

/** The CurseForge record of an addon. Every text is shown as plain text (HTML is reduced to its text). */
/** The install area of the dialog opened from Browse: the button, the job's progress, or the installed mark. */
function InstallArea({ addon, providers, place }: { addon: CfAddon; providers: ClassicProviders; place: ClassicPlace }) {
  const { t } = useTranslation();
  const job = useJob(providers, place.gameDir, addon.id);
  const installed = useStore(installedStore(place.gameDir), (s) => s.entries.some((e) => e.id === addon.id));
  if (job) return <JobProgress job={job} />;
  if (installed) return <span className="badge classic-installed-badge" data-testid="classic-details-installed">{t('classic.browse.installed')}</span>;
  const install = async () => {
    if (await providers.engine.install(addon, place)) await refreshInstalled(providers.engine, place, { checkUpdates: false });
  };
  return (
    <button type="button" className="button" data-testid="classic-details-install" onClick={() => void install()}>
      <i className="bi bi-download" aria-hidden="true" /> {t('classic.actions.install')}
    </button>
  );
}

export function ClassicDetailsDialog({ addon, providers, place, onClose }: { addon: CfAddon; providers: ClassicProviders; place?: ClassicPlace; onClose: () => void }) {
  const { t } = useTranslation();
  const [full, setFull] = useState<CfAddon>(addon);
  useEffect(() => {
    let current = true;
    providers.service.getAddonDetails(addon.id).then(
      (found) => current && found && setFull({ ...addon, ...found }),
      (error: unknown) => console.warn('[Classic] Details failed:', error),
    );
    return () => {
      current = false;
    };
  }, [addon, providers.service]);
  const categories = (full.categories ?? []).map((c) => c.name).filter(Boolean) as string[];
  const authors = (full.authors ?? []).map((a) => a.name).filter(Boolean).join(', ');
  const summary = htmlToText(full.summary ?? '');
  const source = full.links?.websiteUrl || `https://www.curseforge.com/projects/${full.id}`;
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog classic-details" data-testid="classic-details" onOpenAutoFocus={focusDialogItself} aria-describedby={undefined}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <Logo src={full.logo?.thumbnailUrl || full.logo?.url} small /> {full.name}
            </Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}>
              <i className="bi bi-x-lg" aria-hidden="true" />
            </Dialog.Close>
          </header>
          <div className="dialog-body classic-details-body">
            <div className="classic-categories">
              {categories.slice(0, SHOWN_CATEGORIES).map((name) => (
                <span key={name} className="badge">{name}</span>
              ))}
              {categories.length > SHOWN_CATEGORIES && (
                <span className="badge" title={categories.slice(SHOWN_CATEGORIES).join(', ')} data-testid="classic-details-more-categories">
                  +{categories.length - SHOWN_CATEGORIES}
                </span>
              )}
            </div>
            <p data-testid="classic-details-summary">{summary || t('classic.details.noDescription')}</p>
            {(full.screenshots ?? []).length > 0 && (
              <div className="classic-shots">
                {(full.screenshots ?? []).filter((s) => s.url).map((s) => (
                  <img key={s.url} src={s.url} alt="" loading="lazy" />
                ))}
              </div>
            )}
            <p className="muted small">
              {t('classic.details.authors')}: {authors || t('classic.details.unknownAuthor')}
            </p>
          </div>
          <footer className="dialog-footer dialog-actions">
            {place && <InstallArea addon={full} providers={providers} place={place} />}
            <button type="button" className="button button-ghost" data-testid="classic-details-source" onClick={() => void providers.openExternal(source)}>
              <i className="bi bi-box-arrow-up-right" aria-hidden="true" /> {t('classic.details.source')}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
