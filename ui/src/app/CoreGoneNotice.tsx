import { useSyncExternalStore } from 'react';
import { useTranslation } from 'react-i18next';
import { coreLink, onCoreLinkChange } from '@/native/transport';

// Browser mode only: when the program behind the page stops answering, the page says so
// instead of looking alive. It goes away by itself if the program answers again.
export function CoreGoneNotice() {
  const { t } = useTranslation();
  const state = useSyncExternalStore(onCoreLinkChange, coreLink);
  if (state === 'up') return null;
  return (
    <div className="core-gone" role="alertdialog" aria-live="assertive" data-testid="core-gone">
      <div className="core-gone-panel">
        <i className="bi bi-plug core-gone-icon" aria-hidden="true" />
        <h2>{t('app.coreGone.title')}</h2>
        <p className="muted">{t('app.coreGone.text')}</p>
      </div>
    </div>
  );
}
