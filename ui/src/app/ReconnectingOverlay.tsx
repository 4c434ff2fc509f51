import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { connectionStore } from '@/lib/connection/monitor';

// Covers the window while the web service cannot be reached; the pages keep their state below.
export function ReconnectingOverlay() {
  const { t } = useTranslation();
  const { isConnected, isReconnecting, reconnectAttempts } = useStore(connectionStore);
  if (isConnected && !isReconnecting) return null;
  return (
    <div className="reconnecting-overlay" role="alertdialog" aria-live="assertive" data-testid="reconnecting-overlay">
      <div className="reconnecting-panel">
        <span className="spinner" aria-hidden="true" />
        <h2>{t('connection.reconnecting')}</h2>
        <p className="muted">{t('connection.noInternet')}</p>
        {reconnectAttempts > 0 && (
          <p className="reconnecting-attempt" data-testid="reconnecting-attempt">
            {t('connection.attempt')} {reconnectAttempts}...
          </p>
        )}
      </div>
    </div>
  );
}
