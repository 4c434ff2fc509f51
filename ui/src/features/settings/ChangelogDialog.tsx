import * as Dialog from '@radix-ui/react-dialog';
import { useCallback, useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/Spinner';
import { focusDialogItself } from '@/components/dialogFocus';
import { openProductPage } from '@/lib/productPages';
import { changelog } from '@/lib/webService';
import { changelogEntries, type ChangelogEntry } from './changelog';

type State = { kind: 'loading' } | { kind: 'failed'; message: string } | { kind: 'ready'; entries: ChangelogEntry[] };

// The program's recent changes, straight from the web service (never cached).
export function ChangelogDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { t } = useTranslation();
  const [state, setState] = useState<State>({ kind: 'loading' });

  const load = useCallback(async () => {
    setState({ kind: 'loading' });
    try {
      setState({ kind: 'ready', entries: changelogEntries(await changelog()) });
    } catch (error) {
      console.error('[Changelog] Could not load the changelog:', error);
      setState({ kind: 'failed', message: error instanceof Error ? error.message : String(error) });
    }
  }, []);

  useEffect(() => {
    if (open) void load();
  }, [open, load]);

  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog" data-testid="changelog-dialog" aria-describedby={undefined} onOpenAutoFocus={focusDialogItself}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <i className="bi bi-journal-text" aria-hidden="true" /> {t('modals.changelog.title')}
            </Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}>
              <i className="bi bi-x-lg" aria-hidden="true" />
            </Dialog.Close>
          </header>
          <div className="dialog-body changelog-body">
            {state.kind === 'loading' && <Spinner label={t('modals.changelog.loading')} />}
            {state.kind === 'failed' && (
              <p className="form-error" role="alert" data-testid="changelog-error">
                <i className="bi bi-exclamation-circle" aria-hidden="true" /> {state.message}
              </p>
            )}
            {state.kind === 'ready' && state.entries.length === 0 && (
              <p className="empty-state" data-testid="changelog-empty">
                {t('modals.changelog.empty')}
              </p>
            )}
            {state.kind === 'ready' && state.entries.length > 0 && (
              <ol className="changelog-list" data-testid="changelog-list">
                {state.entries.map((entry) => (
                  <li key={entry.key} className="changelog-entry">
                    <div className="changelog-head">
                      <span className="changelog-version">{entry.version}</span>
                      {entry.date && <span className="changelog-date">{entry.date}</span>}
                    </div>
                    <ul className="changelog-changes">
                      {entry.changes.map((change, i) => (
                        <li key={i}>{change}</li>
                      ))}
                    </ul>
                  </li>
                ))}
              </ol>
            )}
          </div>
          <footer className="dialog-footer dialog-actions">
            <button type="button" className="button button-ghost" data-testid="changelog-refresh" onClick={() => void load()}>
              <i className="bi bi-arrow-clockwise" aria-hidden="true" /> {t('modals.changelog.refresh')}
            </button>
            <button type="button" className="button" data-testid="changelog-full" onClick={() => void openProductPage('changelog')}>
              <i className="bi bi-box-arrow-up-right" aria-hidden="true" /> {t('modals.changelog.full')}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
