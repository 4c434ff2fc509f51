import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { closeToast, toasts, type ToastType } from './toastStore';

const ICONS: Record<ToastType, string> = {
  success: 'bi-check-circle-fill',
  danger: 'bi-x-circle-fill',
  warning: 'bi-exclamation-triangle-fill',
  info: 'bi-info-circle-fill',
};

/** The toast stack at the bottom right. */
export function ToastHost() {
  const { t } = useTranslation();
  const list = useStore(toasts.store, (state) => state.toasts);
  return (
    <div className="toast-stack" aria-live="polite">
      {list.map((toast) => (
        <div key={toast.id} className={`toast toast-${toast.type}`} role="status" data-testid="toast">
          <i className={`bi ${ICONS[toast.type]} toast-icon`} aria-hidden="true" />
          <div className="toast-body">
            <span className="toast-message">{toast.message}</span>
            {toast.actionLabel && (
              <button type="button" className="toast-action" onClick={() => toast.onAction?.()}>
                {toast.actionLabel}
              </button>
            )}
          </div>
          <button type="button" className="toast-close" aria-label={t('common.close')} onClick={() => closeToast(toast.id)}>
            <i className="bi bi-x-lg" aria-hidden="true" />
          </button>
        </div>
      ))}
    </div>
  );
}
