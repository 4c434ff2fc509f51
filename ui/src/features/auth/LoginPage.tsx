import { useEffect, useState, type FormEvent } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { Flag } from '@/components/Flag';
import { openLanguageDialog } from '@/components/LanguageDialog';
import { openProductPage } from '@/lib/productPages';
import { enterGuestMode, resumeStoredSignIn, session, signIn } from '@/lib/session/currentUser';
import { login } from '@/lib/webService';
import { loginErrorKey } from './loginErrors';

type Busy = 'login' | 'guest' | null;

// The sign-in page: an account of the web service, or guest mode without one.
export function LoginPage() {
  const { t, i18n } = useTranslation();
  const notice = useStore(session, (state) => state.loginNotice);
  const [username, setUsername] = useState('');
  const [password, setPassword] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const message = error ?? notice;

  useEffect(() => {
    resumeStoredSignIn().catch((failure: unknown) => console.error('[Login] Could not read the stored sign-in:', failure));
  }, []);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    // Nothing to send yet: point at the field that is missing.
    const missing = !username.trim() ? 'login-username' : !password ? 'login-password' : null;
    if (missing) {
      document.querySelector<HTMLInputElement>(`[data-testid="${missing}"]`)?.focus();
      return;
    }
    setBusy('login');
    setError(null);
    try {
      const answer = await login(username.trim(), password);
      if (!(await signIn(answer))) setError(t('login.errors.loginFailed'));
    } catch (failure) {
      console.error('[Login] Sign-in failed:', failure);
      setError(t(loginErrorKey(failure)));
    } finally {
      setBusy(null);
    }
  };

  const continueAsGuest = async () => {
    if (busy) return;
    setBusy('guest');
    setError(null);
    try {
      await enterGuestMode();
    } catch (failure) {
      console.error('[Login] Guest mode failed:', failure);
      setError(t('login.errors.guestFailed'));
      setBusy(null);
    }
  };

  return (
    <main className="page page-center login-page" data-testid="login-page">
      <button type="button" className="button button-ghost language-button" data-testid="login-language" onClick={openLanguageDialog}>
        <Flag code={i18n.language} />
        <span>{t(`languages.${i18n.language}`, { lng: i18n.language })}</span>
        <i className="bi bi-chevron-down" aria-hidden="true" />
      </button>
      <section className="card login-card">
        <header className="login-header">
          <img className="login-logo" src="/icon-128.png" alt="" />
          <h1 className="login-title">{t('login.signIn')}</h1>
          <p className="muted">{t('login.subtitle')}</p>
        </header>
        <form className="login-form" onSubmit={submit} noValidate>
          <label className="field">
            <span className="field-label">{t('login.username')}</span>
            <span className="input-wrap">
              <i className="bi bi-person input-icon" aria-hidden="true" />
              <input
                className="input"
                data-testid="login-username"
                autoComplete="username"
                value={username}
                onChange={(e) => setUsername(e.target.value)}
                required
              />
            </span>
          </label>
          <label className="field">
            <span className="field-label-row">
              <span className="field-label">{t('login.password')}</span>
              <button type="button" className="link-button small" data-testid="login-forgot" onClick={() => void openProductPage('passwordReset')}>
                {t('login.forgotPassword')}
              </button>
            </span>
            <span className="input-wrap">
              <i className="bi bi-lock input-icon" aria-hidden="true" />
              <input
                className="input"
                data-testid="login-password"
                type={showPassword ? 'text' : 'password'}
                autoComplete="current-password"
                value={password}
                onChange={(e) => setPassword(e.target.value)}
                required
              />
              <button
                type="button"
                className="input-action"
                aria-label={showPassword ? t('login.hidePassword') : t('login.showPassword')}
                onClick={() => setShowPassword((shown) => !shown)}
              >
                <i className={`bi ${showPassword ? 'bi-eye-slash' : 'bi-eye'}`} aria-hidden="true" />
              </button>
            </span>
          </label>
          {message && (
            <p className="form-error" role="alert" data-testid="login-error">
              <i className="bi bi-exclamation-circle" aria-hidden="true" /> {message}
            </p>
          )}
          <button type="submit" className="button button-block" data-testid="login-submit" disabled={busy !== null}>
            {busy === 'login' ? <span className="spinner spinner-small" aria-hidden="true" /> : <i className="bi bi-box-arrow-in-right" aria-hidden="true" />}
            {t('login.login')}
          </button>
        </form>
        <div className="divider">
          <span>{t('login.or')}</span>
        </div>
        <button type="button" className="button button-ghost button-block" data-testid="login-guest" disabled={busy !== null} onClick={continueAsGuest}>
          <i className="bi bi-person-badge" aria-hidden="true" />
          {t('login.continueAsGuest')}
        </button>
        <p className="login-register">
          <button type="button" className="link-button" data-testid="login-register" onClick={() => void openProductPage('register')}>
            {t('login.createAccount')}
          </button>
        </p>
        <footer className="login-footer">
          <Trans
            i18nKey="login.agreement"
            components={{
              terms: <button type="button" className="link-button" data-testid="login-terms" onClick={() => void openProductPage('terms')} />,
              privacy: <button type="button" className="link-button" data-testid="login-privacy" onClick={() => void openProductPage('privacy')} />,
            }}
          />
        </footer>
      </section>
    </main>
  );
}
