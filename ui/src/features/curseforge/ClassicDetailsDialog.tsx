import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { focusDialogItself } from '@/components/dialogFocus';
import { htmlToText } from '@/lib/html';
import type { ClassicProviders } from './classicPage';
import { Logo } from './JobProgress';
import type { CfAddon } from './model';

const SHOWN_CATEGORIES = 3;

/** The CurseForge record of an addon. Every text is shown as plain text (HTML is reduced to its text). */
export function ClassicDetailsDialog({ addon, providers, onClose }: { addon: CfAddon; providers: ClassicProviders; onClose: () => void }) {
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
              {categories.length > SHOWN_CATEGORIES && <span className="badge">+{categories.length - SHOWN_CATEGORIES}</span>}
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
          <footer className="dialog-footer">
            <button type="button" className="button button-ghost" data-testid="classic-details-source" onClick={() => void providers.openExternal(source)}>
              <i className="bi bi-box-arrow-up-right" aria-hidden="true" /> {t('classic.details.source')}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
