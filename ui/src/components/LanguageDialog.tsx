import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { changeLanguage, currentLanguage } from '@/i18n/i18n';
import { LANGUAGES } from '@/i18n/languages';
import { Flag } from './Flag';
import { focusDialogItself } from './dialogFocus';

/** Opens the language dialog from anywhere. */
export function openLanguageDialog(): void {
  window.dispatchEvent(new CustomEvent('openLanguageModal'));
}

// The language dialog; a choice takes effect at once.
export function LanguageDialog() {
  const { t, i18n } = useTranslation();
  const [open, setOpen] = useState(false);
  const selected = i18n.language;

  useEffect(() => {
    const show = () => setOpen(true);
    window.addEventListener('openLanguageModal', show);
    return () => window.removeEventListener('openLanguageModal', show);
  }, []);

  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog-narrow" data-testid="language-dialog" aria-describedby={undefined}
          onOpenAutoFocus={focusDialogItself}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <i className="bi bi-translate" aria-hidden="true" /> {t('modals.language.title')}
            </Dialog.Title>
          </header>
          <p className="dialog-subtitle">{t('modals.language.selectLanguage')}</p>
          <ul className="language-list">
            {LANGUAGES.map((language) => (
              <li key={language.code}>
                <button
                  type="button"
                  className={`language-option${language.code === selected ? ' selected' : ''}`}
                  aria-pressed={language.code === currentLanguage()}
                  data-testid={`language-${language.code}`}
                  onClick={() => changeLanguage(language.code)}
                >
                  <Flag code={language.code} />
                  <span>{language.ownName}</span>
                  {language.code === selected && <i className="bi bi-check2 language-check" aria-hidden="true" />}
                </button>
              </li>
            ))}
          </ul>
          <footer className="dialog-footer">
            <Dialog.Close asChild>
              <button type="button" className="button" data-testid="language-close">
                {t('common.close')}
              </button>
            </Dialog.Close>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
