import { useEffect, useState } from 'react';
import { TitleBar } from './TitleBar';
import { invoke } from './native/transport';

interface AppInfo {
  version: string;
  platform: string;
  name: string;
}

type Status = { state: 'loading' } | { state: 'ready'; info: AppInfo } | { state: 'failed'; reason: string };

function describe(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) return String(error.message);
  return 'Unknown error';
}

export function App() {
  const [status, setStatus] = useState<Status>({ state: 'loading' });

  useEffect(() => {
    invoke<AppInfo>('get_app_info')
      .then((info) => setStatus({ state: 'ready', info }))
      .catch((error: unknown) => setStatus({ state: 'failed', reason: describe(error) }));
  }, []);

  return (
    <div className="frame">
      <TitleBar title={status.state === 'ready' ? status.info.name : 'Brimvale'} />
      <main className="content">
        {status.state === 'loading' && <p className="muted">Starting…</p>}
        {status.state === 'failed' && (
          <p className="error" data-testid="app-error">
            {status.reason}
          </p>
        )}
        {status.state === 'ready' && (
          <section className="card" data-testid="app-info">
            <h1 data-testid="app-name">{status.info.name}</h1>
            <p>
              Version <span data-testid="app-version">{status.info.version}</span> on{' '}
              <span data-testid="app-platform">{status.info.platform}</span>
            </p>
          </section>
        )}
      </main>
    </div>
  );
}
