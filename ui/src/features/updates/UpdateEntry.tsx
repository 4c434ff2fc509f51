import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { Tip } from '@/components/Tip';
import './updates.css';
import { updateController } from './useAppUpdates';
import { updateStore, type UpdateStatus } from './updateState';

const LABELS: Record<Exclude<UpdateStatus, 'idle'>, string> = {
  downloading: 'updates.downloading',
  ready: 'updates.ready',
  installing: 'updates.installing',
  error: 'updates.failed',
};

const ICONS: Record<Exclude<UpdateStatus, 'idle'>, string> = {
  downloading: 'bi-cloud-arrow-down',
  ready: 'bi-arrow-repeat',
  installing: 'bi-arrow-repeat',
  error: 'bi-exclamation-triangle',
};

const RING_RADIUS = 14;
const RING_LENGTH = 2 * Math.PI * RING_RADIUS;

// The icon with a ring that fills with the download's progress.
function ProgressIcon({ status, progress }: { status: Exclude<UpdateStatus, 'idle'>; progress: number }) {
  return (
    <span className="sidenav-icon update-icon">
      <svg className="update-ring" viewBox="0 0 32 32" aria-hidden="true">
        <circle className="update-ring-track" cx="16" cy="16" r={RING_RADIUS} />
        <circle
          className="update-ring-fill"
          cx="16"
          cy="16"
          r={RING_RADIUS}
          strokeDasharray={RING_LENGTH}
          strokeDashoffset={RING_LENGTH * (1 - progress / 100)}
        />
      </svg>
      <i className={`bi ${ICONS[status]}`} aria-hidden="true" />
      {status === 'ready' && <span className="update-dot" data-testid="update-dot" />}
    </span>
  );
}

/** The side navigation's update entry; nothing while there is no update to tell about. */
export function UpdateEntry({ collapsed }: { collapsed: boolean }) {
  const { t } = useTranslation();
  const status = useStore(updateStore, (state) => state.status);
  const progress = useStore(updateStore, (state) => state.progress);
  if (status === 'idle') return null;
  const label = t(LABELS[status]);
  const tip = status === 'ready' ? t('updates.readyTooltip') : label;
  const clickable = status === 'ready' || status === 'error';
  const button = (
    <button
      type="button"
      className={`sidenav-entry update-entry update-${status}`}
      aria-label={label}
      aria-disabled={!clickable}
      data-testid="nav-update"
      data-status={status}
      data-progress={progress}
      onClick={() => void updateController()?.activate()}
    >
      <ProgressIcon status={status} progress={progress} />
      <span className="sidenav-label">{label}</span>
    </button>
  );
  // Expanded, the label is visible, so the tip only adds something for "ready".
  return collapsed || status === 'ready' ? (
    <Tip text={tip} side="right">
      {button}
    </Tip>
  ) : (
    button
  );
}
