import { useTranslation } from 'react-i18next';
import { Flag } from '@/components/Flag';
import { changeLanguage } from '@/i18n/i18n';
import { LANGUAGES } from '@/i18n/languages';
import { openExternal } from '@/lib/externalLinks';
import { openProductPage } from '@/lib/productPages';
import { getBackendUrl } from '@/lib/webServiceBase';
import { Choice, Field, Toggle } from './Field';
import type { AnimationSpeed, SidebarPrefs } from './pagePrefs';

export function SidebarTab({ value, onChange }: { value: SidebarPrefs; onChange: (changes: Partial<SidebarPrefs>) => void }) {
  const { t } = useTranslation();
  return (
    <section className="card settings-card">
      <Field label={t('settings.sidebar.compact')} hint={t('settings.sidebar.compactHint')}>
        <Toggle label={t('settings.sidebar.compact')} testId="sidebar-compact" checked={value.compactMode} onChange={(compactMode) => onChange({ compactMode })} />
      </Field>
      <Field label={t('settings.sidebar.autoHide')} hint={t('settings.sidebar.autoHideHint')}>
        <Toggle label={t('settings.sidebar.autoHide')} testId="sidebar-autohide" checked={value.autoHide} onChange={(autoHide) => onChange({ autoHide })} />
      </Field>
      <Field label={t('settings.sidebar.speed')}>
        <Choice<AnimationSpeed>
          label={t('settings.sidebar.speed')}
          testId="sidebar-speed"
          value={value.animationSpeed}
          options={[
            { value: 'slow', label: t('settings.sidebar.slow') },
            { value: 'default', label: t('settings.sidebar.default') },
            { value: 'none', label: t('settings.sidebar.none') },
          ]}
          onChange={(animationSpeed) => onChange({ animationSpeed })}
        />
      </Field>
    </section>
  );
}

export function LanguageTab() {
  const { i18n } = useTranslation();
  return (
    <section className="card settings-card">
      <ul className="language-list">
        {LANGUAGES.map((language) => (
          <li key={language.code}>
            <button
              type="button"
              className={`language-option${language.code === i18n.language ? ' selected' : ''}`}
              aria-pressed={language.code === i18n.language}
              data-testid={`settings-language-${language.code}`}
              onClick={() => changeLanguage(language.code)}
            >
              <Flag code={language.code} />
              <span>{language.ownName}</span>
              {language.code === i18n.language && <i className="bi bi-check2 language-check" aria-hidden="true" />}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function AboutTab({ appVersion, onChangelog }: { appVersion: string; onChangelog: () => void }) {
  const { t } = useTranslation();
  return (
    <section className="card settings-card">
      <h2 className="card-title">Brimvale</h2>
      <Field label={t('settings.about.version')}>
        <span data-testid="settings-version">{appVersion}</span>
        <button type="button" className="button button-ghost" data-testid="open-changelog" onClick={onChangelog}>
          <i className="bi bi-journal-text" aria-hidden="true" /> {t('settings.about.changelog')}
        </button>
      </Field>
      <Field label={t('settings.about.website')}>
        <button
          type="button"
          className="button button-ghost"
          data-testid="about-website"
          onClick={() => void getBackendUrl().then((base) => openExternal(`${base}/`)).catch(() => undefined)}
        >
          {t('settings.about.visit')}
        </button>
      </Field>
      <Field label={t('settings.about.discord')}>
        <button type="button" className="button button-ghost" data-testid="about-discord" onClick={() => void openProductPage('community')}>
          {t('settings.about.join')}
        </button>
      </Field>
    </section>
  );
}
