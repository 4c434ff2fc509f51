import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './App';
import { invoke, startTransport } from './native/transport';
import './styles.css';

const kind = startTransport();
document.documentElement.dataset.transport = kind;
// The colour behind the page while it loads; only the window has one.
invoke('set_window_background', { color: '#121212' }).catch((error: unknown) => {
  if (kind === 'gtk') console.error('[Brimvale] set_window_background failed:', error);
});

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
