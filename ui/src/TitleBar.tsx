import { useEffect, useState, type MouseEvent } from 'react';
import { windowControls, type ResizeEdge } from './native/transport';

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

// The window has no system decorations, so the page draws its own bar and edges.
export function TitleBar({ title }: { title: string }) {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    const refresh = () => {
      windowControls.isMaximized().then(setMaximized, logFailure('isMaximized'));
    };
    refresh();
    window.addEventListener('resize', refresh);
    return () => window.removeEventListener('resize', refresh);
  }, []);

  const onBarMouseDown = (event: MouseEvent<HTMLElement>) => {
    if (event.button !== 0 || (event.target as HTMLElement).closest('button')) return;
    if (event.detail === 2) {
      windowControls.toggleMaximize().catch(logFailure('toggleMaximize'));
      return;
    }
    windowControls.startDrag().catch(logFailure('startDrag'));
  };

  return (
    <>
      <header className="titlebar" onMouseDown={onBarMouseDown}>
        <span className="titlebar-name">{title}</span>
        <div className="titlebar-buttons">
          <button type="button" title="Minimize" onClick={() => windowControls.minimize().catch(logFailure('minimize'))}>
            &#x2013;
          </button>
          <button
            type="button"
            title={maximized ? 'Restore' : 'Expand'}
            onClick={() => windowControls.toggleMaximize().catch(logFailure('toggleMaximize'))}
          >
            {maximized ? '\u2750' : '\u25A1'}
          </button>
          <button type="button" className="close" title="Exit" onClick={() => windowControls.close().catch(logFailure('close'))}>
            &#x2715;
          </button>
        </div>
      </header>
      {edges.map(({ edge, className }) => (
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
