import * as Dialog from '@radix-ui/react-dialog';
import * as Tabs from '@radix-ui/react-tabs';
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import { focusDialogItself } from '@/components/dialogFocus';
import { Tip } from '@/components/Tip';
import { currentLocale } from '@/i18n/i18n';
import { downloadImageUrl } from './downloadImage';
import {
  DEFAULT_DOWNLOAD_IMAGE,
  activeCount,
  activeDownloads,
  downloadsList,
  removeFinishedDownload,
  type DownloadRecord,
  type FinishedDownload,
} from './downloadsList';
import { progressLine } from './format';

export type DownloadsTab = 'ongoing' | 'finished';

/** Opens the Downloads dialog from anywhere, on the given tab. */
export function openDownloadsDialog(tab: DownloadsTab = 'ongoing'): void {
  window.dispatchEvent(new CustomEvent('openDownloadsModal', { detail: { tab } }));
}

function Thumb({ image }: { image: string | number | undefined }) {
  const fallback = assetUrl(DEFAULT_DOWNLOAD_IMAGE);
  const [src, setSrc] = useState(() => downloadImageUrl(image));
  if (!src) {
    return (
      <div className="download-thumb download-thumb-missing" aria-hidden="true">
        <i className="bi bi-puzzle" />
      </div>
    );
  }
  // The addon's image, else the default picture, else a plain placeholder.
  return <img className="download-thumb" src={src} width={64} height={64} alt="" onError={() => setSrc(src === fallback ? '' : fallback)} />;
}

function OngoingItem({ download, now }: { download: DownloadRecord; now: number }) {
  const { t } = useTranslation();
  const step =
    download.step ||
    (download.status === 'installing' ? t('modals.downloads.installingAddon') : t('modals.downloads.downloadingAddon'));
  const progress = Math.min(100, Math.max(0, download.progress));
  return (
    <li className="download-item" data-testid="download-ongoing">
      <Thumb image={download.image} />
      <div className="download-main">
        <div className="download-name">{download.name}</div>
        <div className="download-server">{download.serverName || t('modals.downloads.unknownServer')}</div>
        <div className="progress" role="progressbar" aria-valuenow={progress} aria-valuemin={0} aria-valuemax={100}>
          <span className="progress-fill" style={{ width: `${progress}%` }} />
        </div>
        <div className="download-meta">
          <span className="download-step">{step}</span>
          <span className="download-figures">{progressLine(download, now, t)}</span>
        </div>
      </div>
    </li>
  );
}

function FinishedItem({ entry }: { entry: FinishedDownload }) {
  const { t } = useTranslation();
  const when = new Date(entry.completedAt);
  const label = Number.isNaN(when.getTime())
    ? ''
    : new Intl.DateTimeFormat(currentLocale(), {
        year: 'numeric',
        month: 'short',
        day: 'numeric',
        hour: '2-digit',
        minute: '2-digit',
      }).format(when);
  return (
    <li className="download-item" data-testid="download-finished">
      <Thumb image={entry.image} />
      <div className="download-main">
        <div className="download-name">{entry.name}</div>
        <div className="download-server">{entry.serverName}</div>
        <div className="download-meta">
          <span className="download-done">
            <i className="bi bi-check-circle-fill" aria-hidden="true" /> {label}
          </span>
        </div>
      </div>
      <Tip text={t('modals.downloads.removeFromHistory')} side="left">
        <button
          type="button"
          className="icon-button"
          aria-label={t('modals.downloads.removeFromHistory')}
          onClick={() => removeFinishedDownload(entry.id)}
        >
          <i className="bi bi-trash3" aria-hidden="true" />
        </button>
      </Tip>
    </li>
  );
}

function Empty({ icon, text }: { icon: string; text: string }) {
  return (
    <div className="empty-state">
      <i className={`bi ${icon}`} aria-hidden="true" />
      <p>{text}</p>
    </div>
  );
}

// The Downloads dialog: active downloads with progress, and the finished history.
export function DownloadsDialog() {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [tab, setTab] = useState<DownloadsTab>('ongoing');
  const [now, setNow] = useState(() => Date.now());
  const downloads = useStore(downloadsList.store, (state) => state.downloads);
  const finished = useStore(downloadsList.store, (state) => state.finished);
  const active = useMemo(() => activeDownloads({ downloads, finished: [] }), [downloads]);

  useEffect(() => {
    const show = (event: Event) => {
      const wanted = (event as CustomEvent<{ tab?: string } | null>).detail?.tab;
      setTab(wanted === 'finished' ? 'finished' : 'ongoing');
      setOpen(true);
    };
    window.addEventListener('openDownloadsModal', show);
    return () => window.removeEventListener('openDownloadsModal', show);
  }, []);

  useEffect(() => {
    if (!open) return undefined;
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [open]);

  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog" data-testid="downloads-dialog" aria-describedby={undefined}
          onOpenAutoFocus={focusDialogItself}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <i className="bi bi-download" aria-hidden="true" /> {t('modals.downloads.title')}
            </Dialog.Title>
            <Dialog.Close asChild>
              <button type="button" className="icon-button" aria-label={t('common.close')}>
                <i className="bi bi-x-lg" aria-hidden="true" />
              </button>
            </Dialog.Close>
          </header>
          <Tabs.Root value={tab} onValueChange={(value) => setTab(value as DownloadsTab)}>
            <Tabs.List className="tabs">
              <Tabs.Trigger className="tab" value="ongoing" data-testid="downloads-tab-ongoing">
                {t('modals.downloads.ongoing')}
                {active.length > 0 && <span className="badge">{active.length}</span>}
              </Tabs.Trigger>
              <Tabs.Trigger className="tab" value="finished" data-testid="downloads-tab-finished">
                {t('modals.downloads.finished')}
              </Tabs.Trigger>
            </Tabs.List>
            <Tabs.Content className="tab-panel" value="ongoing">
              {active.length === 0 ? (
                <Empty icon="bi-cloud-arrow-down-fill" text={t('modals.downloads.emptyOngoing')} />
              ) : (
                <ul className="download-list">
                  {active.map((download) => (
                    <OngoingItem key={download.id} download={download} now={now} />
                  ))}
                </ul>
              )}
            </Tabs.Content>
            <Tabs.Content className="tab-panel" value="finished">
              {finished.length === 0 ? (
                <Empty icon="bi-clock-history" text={t('modals.downloads.emptyFinished')} />
              ) : (
                <ul className="download-list">
                  {finished.map((entry) => (
                    <FinishedItem key={entry.id} entry={entry} />
                  ))}
                </ul>
              )}
            </Tabs.Content>
          </Tabs.Root>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

/** The number of active downloads (the side navigation's badge). */
export function useActiveDownloadCount(): number {
  return useStore(downloadsList.store, activeCount);
}
