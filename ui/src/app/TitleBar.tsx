import { useEffect, useState, type MouseEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { frameStore } from './frameStore';
import { windowControls, type ResizeEdge } from '@/native/transport';
import { Tip } from '@/components/Tip';

const edges: { edge: ResizeEdge; className: string }[] = [
  { edge: 'North', className: 'n' },
  { edge: 'South', className: 's' },
  { edge: 'East', className: 'e' },
  { edge: 'West', className: 'w' },
  { edge: 'NorthEast', className: 'ne' },
  { edge: 'NorthWest', className: 'nw' },
  { edge: 'SouthEast', className: 'se' },
  { edge: 'SouthWest', className: 'sw' },
];

function logFailure(what: string) {
  return (error: unknown) => console.error(`[TitleBar] ${what} failed:`, error);
}

function BarButton({ tip, icon, onClick, className = '', testId }: { tip: string; icon: string; onClick: () => void; className?: string; testId: string }) {
  return (
    <Tip text={tip}>
      <button type="button" className={`titlebar-button ${className}`} aria-label={tip} data-testid={testId} onClick={onClick}>
        <i className={`bi ${icon}`} aria-hidden="true" />
      </button>
    </Tip>
  );
}

// The window has no system decorations, so the page draws its own bar (and, on Linux, the
// edges to drag and resize by).
export function TitleBar() {
  const { t } = useTranslation();
  const title = useStore(frameStore, (state) => state.title);
  const linux = useStore(frameStore, (state) => state.platform === 'linux');
  const [maximized, setMaximized] = useState(false);

  const refreshMaximized = () => {
    windowControls.isMaximized().then(setMaximized, logFailure('isMaximized'));
  };

  useEffect(() => {
    refreshMaximized();
    window.addEventListener('resize', refreshMaximized);
    return () => window.removeEventListener('resize', refreshMaximized);
  }, []);

  const toggleMaximize = () => {
    windowControls
      .toggleMaximize()
      .then(refreshMaximized)
      .catch(logFailure('toggleMaximize'));
  };

  const onBarMouseDown = (event: MouseEvent<HTMLElement>) => {
    if (!linux || event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    if (event.detail === 2) {
      toggleMaximize();
      return;
    }
    windowControls.startDrag().catch(logFailure('startDrag'));
  };

  return (
    <>
      <header className="titlebar" data-testid="titlebar" onMouseDown={onBarMouseDown}>
        <div className="titlebar-brand">
          <img className="titlebar-logo" src="/icon-128.png" alt="" draggable={false} />
          <span className="titlebar-name" data-testid="app-name">
            {title}
          </span>
        </div>
        <nav className="titlebar-nav">
          <BarButton tip={t('topbar.back')} icon="bi-arrow-left" testId="titlebar-back" onClick={() => window.history.back()} />
          <BarButton tip={t('topbar.forward')} icon="bi-arrow-right" testId="titlebar-forward" onClick={() => window.history.forward()} />
          <BarButton tip={t('topbar.refresh')} icon="bi-arrow-clockwise" testId="titlebar-refresh" onClick={() => window.location.reload()} />
        </nav>
        <div className="titlebar-drag" />
        <div className="titlebar-window">
          <BarButton
            tip={t('topbar.minimize')}
            icon="bi-dash-lg"
            testId="titlebar-minimize"
            onClick={() => windowControls.minimize().catch(logFailure('minimize'))}
          />
          <BarButton
            tip={maximized ? t('topbar.restore') : t('topbar.expand')}
            icon={maximized ? 'bi-window-stack' : 'bi-square'}
            testId="titlebar-maximize"
            onClick={toggleMaximize}
          />
          <BarButton
            tip={t('topbar.exit')}
            icon="bi-x-lg"
            className="close"
            testId="titlebar-close"
            onClick={() => windowControls.close().catch(logFailure('close'))}
          />
        </div>
      </header>
      {linux &&
        edges.map(({ edge, className }) => (
          <div
            key={edge}
            className={`resize-handle ${className}`}
            onMouseDown={(event) => {
              if (event.button === 0) windowControls.startResize(edge).catch(logFailure('startResize'));
            }}
          />
        ))}
    </>
  );
}
