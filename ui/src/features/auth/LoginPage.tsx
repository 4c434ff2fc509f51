import { useTranslation } from 'react-i18next';
import { Flag } from '@/components/Flag';
import { openLanguageDialog } from '@/components/LanguageDialog';

// The sign-in page. The account form comes with the web-service client; until then the
// page greets and offers the language choice.
export function LoginPage() {
  const { t, i18n } = useTranslation();
  return (
    <main className="page page-center" data-testid="login-page">
      <section className="card login-card">
        <img className="login-logo" src="/icon-128.png" alt="" />
        <h1 className="login-title">{t('login.signIn')}</h1>
        <p className="muted">{t('login.subtitle')}</p>
        <button type="button" className="button button-ghost language-button" data-testid="login-language" onClick={openLanguageDialog}>
          <Flag code={i18n.language} />
          <span>{t(`languages.${i18n.language}`)}</span>
          <i className="bi bi-chevron-down" aria-hidden="true" />
        </button>
      </section>
    </main>
  );
}
