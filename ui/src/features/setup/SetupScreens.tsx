import { useEffect, useRef, useState } from 'react';
import { Trans, useTranslation } from 'react-i18next';
import { Flag } from '@/components/Flag';
import { changeLanguage, currentLanguage } from '@/i18n/i18n';
import { LANGUAGES } from '@/i18n/languages';
import { assetUrl } from '@/components/assets';
import { openProductPage } from '@/lib/productPages';
import type { NativeFacade } from '@/native/facade';
import type { SetupContext } from '@/native/commands';
import { clampPercent, installDirArgument, stepLabelKey } from './setupRules';
import { runContinue } from './setupSequence';
import './setup.css';

export type SetupScreensNative = Pick<
  NativeFacade,
  'platform' | 'setAppLanguage' | 'finishSetup' | 'showOpenDialog' | 'onSetupInstallProgress'
>;

export interface SetupScreensProps {
  native: SetupScreensNative;
  context: SetupContext;
  /** The installed copy has taken over (or this one finished in place): show the main application. */
  onFinished: () => void;
}

type Screen = 'welcome' | 'folder' | 'progress';

function Welcome({ onNext }: { onNext: () => void }) {
  const { t, i18n } = useTranslation();
  return (
    <div className="setup-screen setup-welcome" data-testid="setup-welcome">
      <div className="setup-pane">
        <img className="setup-logo" src="/icon-128.png" alt="" />
        <h1 className="setup-title">{t('setup.welcomeTitle')}</h1>
        <p className="setup-tagline">{t('setup.welcomeTagline')}</p>
        <p className="setup-text">{t('setup.welcomeText')}</p>
        <label className="field setup-language">
          <span className="field-label">{t('modals.language.title')}</span>
          <span className="setup-language-row">
            <Flag code={i18n.language} />
            <select
              className="input"
              data-testid="setup-language"
              value={currentLanguage()}
              onChange={(event) => changeLanguage(event.target.value)}
            >
              {LANGUAGES.map((language) => (
                <option key={language.code} value={language.code}>
                  {language.ownName}
                </option>
              ))}
            </select>
          </span>
        </label>
        <div className="setup-actions">
          <button type="button" className="button" data-testid="setup-next" onClick={onNext}>
            {t('setup.next')}
          </button>
        </div>
      </div>
      <div className="setup-picture" style={{ backgroundImage: `url(${assetUrl('public/bg-02.jpg')})` }} aria-hidden="true" />
    </div>
  );
}

// The installer screens of setup mode: welcome, folder (Windows) or ready, progress.
export function SetupScreens({ native, context, onFinished }: SetupScreensProps) {
  const { t } = useTranslation();
  const windows = native.platform === 'windows';
  const [screen, setScreen] = useState<Screen>('welcome');
  const [folder, setFolder] = useState(context.installDir);
  const [accepted, setAccepted] = useState(false);
  const [error, setError] = useState('');
  const [percent, setPercent] = useState(0);
  const [step, setStep] = useState('preparing');
  const reached = useRef(0);

  const showProgress = (value: unknown, name: unknown) => {
    const clamped = clampPercent(value);
    reached.current = Math.max(reached.current, clamped);
    setPercent(clamped);
    setStep(typeof name === 'string' ? name : '');
  };

  // One subscription for the screens' life.
  useEffect(() => native.onSetupInstallProgress((payload) => showProgress(payload?.percent, payload?.step)), [native]);

  const browse = async () => {
    try {
      const picked = await native.showOpenDialog({ properties: ['openDirectory'] });
      const first = Array.isArray(picked) ? picked[0] : picked;
      if (typeof first === 'string' && first !== '') setFolder(first);
    } catch (failure) {
      console.error('[Setup] Folder dialog failed:', failure);
    }
  };

  const onContinue = async () => {
    setError('');
    reached.current = 0;
    setScreen('progress');
    const outcome = await runContinue({
      native,
      language: currentLanguage(),
      installDir: installDirArgument(native.platform, folder, context),
      progress: showProgress,
      reached: () => reached.current,
      fallbackMessage: t('setup.failed'),
    });
    if (outcome.kind === 'finished') {
      onFinished();
      return;
    }
    setError(outcome.message);
    setScreen('folder');
  };

  const canContinue = accepted && (!windows || folder.trim() !== '');

  return (
    <main className="setup-page app-body" data-testid="setup-screens" data-screen={screen}>
      {screen === 'welcome' && <Welcome onNext={() => setScreen('folder')} />}

      {screen === 'folder' && (
        <div className="setup-screen setup-folder" data-testid="setup-folder">
          <div className="setup-pane">
            {windows ? (
              <label className="field">
                <span className="field-label">{t('setup.installFolder')}</span>
                <span className="setup-folder-row">
                  <input className="input" data-testid="setup-folder-input" value={folder} onChange={(event) => setFolder(event.target.value)} />
                  <button type="button" className="button button-ghost" data-testid="setup-browse" onClick={() => void browse()}>
                    {t('setup.browse')}
                  </button>
                </span>
              </label>
            ) : (
              <>
                <h1 className="setup-title">{t('setup.readyTitle')}</h1>
                <p className="setup-text">{t('setup.readyText')}</p>
              </>
            )}
            {error && (
              <p className="setup-error" role="alert" data-testid="setup-error">
                {error}
              </p>
            )}
            <label className="setup-terms">
              <input type="checkbox" data-testid="setup-accept" checked={accepted} onChange={(event) => setAccepted(event.target.checked)} />
              <span>
                <Trans
                  i18nKey="setup.accept"
                  components={{
                    terms: <button type="button" className="link-button" data-testid="setup-terms" onClick={() => void openProductPage('terms')} />,
                    privacy: <button type="button" className="link-button" data-testid="setup-privacy" onClick={() => void openProductPage('privacy')} />,
                  }}
                />
              </span>
            </label>
            <div className="setup-actions">
              <button type="button" className="button" data-testid="setup-continue" disabled={!canContinue} onClick={() => void onContinue()}>
                {t('common.continue')}
              </button>
            </div>
          </div>
        </div>
      )}

      {screen === 'progress' && (
        <div className="setup-screen setup-progress" data-testid="setup-progress">
          <div className="setup-pane">
            <p className="setup-kicker">{t('setup.installing')}</p>
            <h1 className="setup-title">{t('setup.installingBrimvale')}</h1>
            <p className="setup-step" data-testid="setup-step">
              {t(stepLabelKey(step))}
            </p>
            <div className="setup-bar" role="progressbar" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
              <div className="setup-bar-fill" style={{ width: `${percent}%` }} />
            </div>
            <p className="setup-percent" data-testid="setup-percent">
              {percent}%
            </p>
          </div>
        </div>
      )}
    </main>
  );
}
