import * as Dialog from '@radix-ui/react-dialog';
import { useMemo, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { showToastMessage } from '@/components/toasts/toastStore';
import type { CatalogAddon } from '../model';
import type { AddonsSession } from '../hooks/addonsSession';
import { exportCode, parseImportCode } from '@/lib/addonCodes';
import { displayTitle } from './browseListing';
import { uniqueInstalled } from './myAddonsRows';
import { DialogFrame } from '@/components/DialogFrame';

function Frame(props: { title: string; text: string; testId: string; onClose: () => void; children: ReactNode; footer: ReactNode }) {
  return (
    <DialogFrame title={props.title} testId={props.testId} onClose={props.onClose}>
      <Dialog.Description className="dialog-text">{props.text}</Dialog.Description>
      {props.children}
      <footer className="dialog-footer dialog-actions">{props.footer}</footer>
    </DialogFrame>
  );
}

export function ExportDialog(props: { session: AddonsSession; onClose: () => void }) {
  const { t } = useTranslation();
  const installed = useStore(props.session.store, (s) => s.installed);
  const choices = useMemo(() => uniqueInstalled(installed).filter((e) => !e.repoImport && !e.customAddon && e.id > 0), [installed]);
  const [chosen, setChosen] = useState<Set<number>>(() => new Set(choices.map((e) => e.id)));
  const [code, setCode] = useState('');
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      showToastMessage(t('addonsPage.export.copied'), 'success');
    } catch {
      showToastMessage(t('addonsPage.export.copyFailed'), 'error');
    }
  };
  return (
    <Frame title={t('addonsPage.export.title')} text={t('addonsPage.export.text')} testId="export-dialog" onClose={props.onClose}
      footer={<>
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.close')}</button>
        {code ? (
          <button type="button" className="button" data-testid="export-copy" onClick={() => void copy()}>{t('addonsPage.export.copy')}</button>
        ) : (
          <button type="button" className="button" data-testid="export-run" disabled={chosen.size === 0} onClick={() => setCode(exportCode([...chosen]))}>{t('addonsPage.export.run')}</button>
        )}
      </>}>
      {choices.length === 0 && <p className="muted">{t('addonsPage.export.none')}</p>}
      {!code && (
        <ul className="check-list">
          {choices.map((entry) => (
            <li key={entry.id}>
              <label className="check">
                <input type="checkbox" checked={chosen.has(entry.id)} onChange={() => setChosen((now) => {
                  const next = new Set(now);
                  if (next.has(entry.id)) next.delete(entry.id);
                  else next.add(entry.id);
                  return next;
                })} /> {displayTitle(entry)}
              </label>
            </li>
          ))}
        </ul>
      )}
      {code && (
        <>
          <p className="dialog-text">{t('addonsPage.export.ready')}</p>
          <textarea className="input code-box" data-testid="export-code" readOnly value={code} />
        </>
      )}
    </Frame>
  );
}

type ImportStatus = 'queued' | 'importing' | 'imported' | 'failed';

export function ImportDialog(props: { session: AddonsSession; onClose: () => void }) {
  const { t } = useTranslation();
  const { session } = props;
  const [code, setCode] = useState('');
  const [error, setError] = useState('');
  const [phase, setPhase] = useState<'input' | 'loading' | 'importing' | 'done'>('input');
  const [items, setItems] = useState<{ id: number; title: string; status: ImportStatus }[]>([]);

  const run = async () => {
    const ids = parseImportCode(code);
    if (!ids) {
      setError(t('addonsPage.import.invalid'));
      return;
    }
    setError('');
    setPhase('loading');
    const catalog = session.store.getState().catalog;
    const records: (CatalogAddon | null)[] = [];
    for (const id of ids) {
      const known = catalog.find((r) => r.id === id) ?? (await session.engine.catalog.fetchAddonById(session.expansion, id).catch(() => null));
      records.push(known);
    }
    const list = ids.map((id, i) => ({ id, title: records[i] ? displayTitle(records[i] as CatalogAddon) : t('addonsPage.import.unknownAddon', { id }), status: 'queued' as ImportStatus }));
    setItems(list);
    setPhase('importing');
    const ctx = { ...session.context(), silent: true, skipRefresh: true };
    for (let i = 0; i < ids.length; i += 1) {
      const record = records[i];
      setItems((now) => now.map((item, j) => (j === i ? { ...item, status: 'importing' } : item)));
      let ok = false;
      try {
        ok = record ? await session.engine.installAddon(record, { skipConfirmation: true }, ctx) : false;
      } catch (failure) {
        console.error('[Brimvale] Import of an addon failed:', failure);
      }
      setItems((now) => now.map((item, j) => (j === i ? { ...item, status: ok ? 'imported' : 'failed' } : item)));
    }
    await session.rescan();
    setPhase('done');
  };

  const completed = items.filter((i) => i.status === 'imported' || i.status === 'failed').length;
  return (
    <Frame title={t('addonsPage.import.title')} text={t('addonsPage.import.text')} testId="import-dialog" onClose={props.onClose}
      footer={<>
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.close')}</button>
        {phase === 'input' && <button type="button" className="button" data-testid="import-run" onClick={() => void run()}>{t('addonsPage.import.run')}</button>}
      </>}>
      {phase === 'input' && (
        <>
          <textarea className="input code-box" data-testid="import-code" placeholder={t('addonsPage.import.placeholder')} value={code} onChange={(e) => setCode(e.target.value)} />
          {error && <p className="form-error" data-testid="import-error">{error}</p>}
        </>
      )}
      {phase === 'loading' && <p className="muted">{t('addonsPage.import.loading')}</p>}
      {phase !== 'input' && phase !== 'loading' && (
        <>
          <p className="muted">{phase === 'done' ? t('addonsPage.import.complete') : t('addonsPage.import.importing')} <span data-testid="import-counter">{t('addonsPage.import.counter', { completed, total: items.length })}</span></p>
          <ul className="check-list" data-testid="import-items">
            {items.map((item) => (
              <li key={item.id} data-status={item.status}>{item.title} — <span className="muted">{t(`addonsPage.import.status.${item.status}`)}</span></li>
            ))}
          </ul>
        </>
      )}
    </Frame>
  );
}
