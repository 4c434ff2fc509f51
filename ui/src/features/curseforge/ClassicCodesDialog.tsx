import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { focusDialogItself } from '@/components/dialogFocus';
import { showToastMessage } from '@/components/toasts/toastStore';
import type { ClassicPlace } from './classicEngine';
import { refreshInstalled, type ClassicProviders } from './classicPage';
import { exportCode, parseImportCode } from '@/lib/addonCodes';
import type { CfAddon } from './model';
import type { InstalledClassic } from './tracking';

type Status = 'queued' | 'importing' | 'imported' | 'failed';

export function ClassicCodesDialog({ mode, providers, place, entries, onClose }: { mode: 'import' | 'export'; providers: ClassicProviders; place: ClassicPlace; entries: InstalledClassic[]; onClose: () => void }) {
  const { t } = useTranslation();
  const [picked, setPicked] = useState<Set<number>>(() => new Set(entries.map((e) => e.id)));
  const [code, setCode] = useState('');
  const [progress, setProgress] = useState<{ id: number; name: string; status: Status }[] | null>(null);
  const [phase, setPhase] = useState<'loading' | 'importing' | 'complete' | null>(null);
  const [exported, setExported] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  const runImport = async () => {
    const ids = parseImportCode(code);
    if (!ids) {
      setError(t('classic.codes.invalid'));
      return;
    }
    setError(null);
    setPhase('loading');
    const addons: CfAddon[] = await Promise.all(
      ids.map(async (id) => (await providers.service.getAddonDetails(id).catch(() => null)) ?? { id, name: t('classic.codes.addonNamed', { id }) }),
    );
    const rows = addons.map((a) => ({ id: a.id, name: a.name, status: 'queued' as Status }));
    setProgress(rows);
    setPhase('importing');
    let allOk = true;
    for (const [index, addon] of addons.entries()) {
      rows[index] = { ...rows[index]!, status: 'importing' };
      setProgress([...rows]);
      const ok = await providers.engine.install(addon, place);
      allOk &&= ok;
      rows[index] = { ...rows[index]!, status: ok ? 'imported' : 'failed' };
      setProgress([...rows]);
    }
    setPhase('complete');
    await refreshInstalled(providers.engine, place);
    if (allOk) showToastMessage(t('classic.codes.imported'), 'success');
  };

  const copy = (text: string) => {
    const written = navigator.clipboard?.writeText(text) ?? Promise.reject(new Error('no clipboard'));
    written.then(
      () => showToastMessage(t('classic.codes.copied'), 'success'),
      () => showToastMessage(t('addonsPage.export.copyFailed'), 'error'),
    );
  };
  const completed = progress?.filter((row) => row.status === 'imported' || row.status === 'failed').length ?? 0;
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog" data-testid={`classic-${mode}-dialog`} onOpenAutoFocus={focusDialogItself} aria-describedby={undefined}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">{mode === 'export' ? t('classic.codes.exportTitle') : t('classic.codes.importTitle')}</Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}>
              <i className="bi bi-x-lg" aria-hidden="true" />
            </Dialog.Close>
          </header>
          <div className="dialog-body">
            <p className="dialog-text">{mode === 'export' ? t('addonsPage.export.text') : t('addonsPage.import.text')}</p>
            {mode === 'export' ? (
              <>
                <ul className="classic-pick">
                  {entries.map((e) => (
                    <li key={e.id}>
                      <label>
                        <input
                          type="checkbox"
                          checked={picked.has(e.id)}
                          onChange={() => {
                            setExported(null);
                            setPicked((s) => (s.has(e.id) ? new Set([...s].filter((x) => x !== e.id)) : new Set([...s, e.id])));
                          }}
                        />{' '}
                        {e.title}
                      </label>
                    </li>
                  ))}
                </ul>
                {exported && (
                  <>
                    <p className="dialog-text" data-testid="classic-export-ready">{t('addonsPage.export.ready')}</p>
                    <textarea className="input classic-code" readOnly value={exported} data-testid="classic-export-code" />
                  </>
                )}
              </>
            ) : (
              <>
                <textarea className="input classic-code" value={code} onChange={(e) => setCode(e.target.value)} placeholder={t('classic.codes.paste')} data-testid="classic-import-code" />
                {error && <p className="form-error" data-testid="classic-import-error">{error}</p>}
                {phase && (
                  <p className="dialog-text" data-testid="classic-import-phase">
                    {t(phase === 'loading' ? 'addonsPage.import.loading' : phase === 'importing' ? 'addonsPage.import.importing' : 'addonsPage.import.complete')}
                    {progress && <> {t('addonsPage.import.counter', { completed, total: progress.length })}</>}
                  </p>
                )}
                {progress && (
                  <ul className="classic-pick" data-testid="classic-import-progress">
                    {progress.map((row) => (
                      <li key={row.id} data-testid="classic-import-row" data-status={row.status}>
                        {row.name} — {t(`classic.codes.status.${row.status}`)}
                      </li>
                    ))}
                  </ul>
                )}
              </>
            )}
          </div>
          <footer className="dialog-footer">
            {mode === 'export' ? (
              exported ? (
                <button type="button" className="button" data-testid="classic-export-copy" onClick={() => copy(exported)}>
                  <i className="bi bi-clipboard" aria-hidden="true" /> {t('classic.codes.copy')}
                </button>
              ) : (
                <button type="button" className="button" data-testid="classic-export-run" disabled={!picked.size} onClick={() => setExported(exportCode([...picked]))}>
                  {t('addonsPage.export.run')}
                </button>
              )
            ) : (
              <button type="button" className="button" data-testid="classic-import-run" disabled={!code.trim() || Boolean(progress)} onClick={() => void runImport()}>
                {t('classic.codes.import')}
              </button>
            )}
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
