import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { whenNativeReady } from '@/native/native';
import type { ServerEntry } from '@/lib/session/userServers';
import { Choice, Field } from './Field';
import { easeStep, EASE_TICK_MS, exportOutcome, importOutcome, nextTarget, type BackupOutcome } from './rules';

const MESSAGE_MS = 5000;

interface ServerChoice {
  value: string;
  label: string;
  dir: string;
}

/** The user's servers with a folder: the s_dir, else the folder of the executable. */
export function serverFolders(servers: readonly ServerEntry[], fallback: (position: number) => string): ServerChoice[] {
  return servers.flatMap((server, index) => {
    const dir = typeof server.s_dir === 'string' && server.s_dir.trim() ? server.s_dir.trim() : '';
    const exe = typeof server.s_path === 'string' ? server.s_path.trim() : '';
    const folder = (dir || exe.replace(/[\\/][^\\/]*\.exe$/i, '')).replace(/[\\/]+$/, '');
    if (!folder) return [];
    const name = typeof server.s_name === 'string' && server.s_name.trim() ? server.s_name.trim() : fallback(index + 1);
    return [{ value: String(index), label: name, dir: folder }];
  });
}

/** A message that goes away after 5 s when it is an error. */
function useMessage() {
  const [message, setMessage] = useState<BackupOutcome | null>(null);
  useEffect(() => {
    if (message?.kind !== 'error') return;
    const timer = setTimeout(() => setMessage(null), MESSAGE_MS);
    return () => clearTimeout(timer);
  }, [message]);
  return [message, setMessage] as const;
}

function Message({ value, testId }: { value: BackupOutcome | null; testId: string }) {
  if (!value) return null;
  return (
    <p className={`settings-message ${value.kind}`} role={value.kind === 'error' ? 'alert' : 'status'} data-testid={testId}>
      {value.message}
    </p>
  );
}

function ExportPanel({ servers, onBack }: { servers: ServerChoice[]; onBack: () => void }) {
  const { t } = useTranslation();
  const [source, setSource] = useState(servers[0]?.value ?? '');
  const [type, setType] = useState<'simple' | 'full'>('simple');
  const [busy, setBusy] = useState(false);
  const [shown, setShown] = useState<number | null>(null);
  const [message, setMessage] = useMessage();
  const target = useRef(0);

  useEffect(() => {
    if (!busy) return;
    const timer = setInterval(() => setShown((value) => easeStep(value ?? 0, target.current)), EASE_TICK_MS);
    return () => clearInterval(timer);
  }, [busy]);

  const create = async () => {
    const chosen = servers.find((server) => server.value === source);
    if (!chosen) {
      setMessage({ kind: 'error', message: t('settings.transfer.noSource') });
      return;
    }
    setMessage(null);
    setBusy(true);
    target.current = 0;
    setShown(0);
    let unsubscribe = () => {};
    try {
      const native = await whenNativeReady();
      unsubscribe = native.onSetupExportProgress((event) => {
        target.current = nextTarget(target.current, (event as { percent?: unknown }).percent);
      });
      const result = await native.exportSetupBackup({ sourceWowDir: native.pathNormalize(chosen.dir), backupType: type });
      const outcome = exportOutcome(result, t);
      setShown(outcome.kind === 'success' ? 100 : null);
      setMessage(outcome);
    } catch (error) {
      console.error('[Transfer] Export failed:', error);
      setShown(null);
      setMessage({ kind: 'error', message: t('settings.transfer.exportUnexpected') });
    } finally {
      unsubscribe();
      setBusy(false);
    }
  };

  return (
    <section className="card settings-card" data-testid="transfer-export">
      <Field label={t('settings.transfer.source')}>
        <Choice
          label={t('settings.transfer.source')}
          testId="export-source"
          value={source}
          options={[{ value: '', label: '—' }, ...servers.map(({ value, label }) => ({ value, label }))]}
          onChange={setSource}
        />
      </Field>
      <Field label={t('settings.transfer.backupType')} hint={t('settings.transfer.backupTypeHint')}>
        <Choice
          label={t('settings.transfer.backupType')}
          testId="export-type"
          value={type}
          options={[
            { value: 'simple', label: t('settings.transfer.simple') },
            { value: 'full', label: t('settings.transfer.full') },
          ]}
          onChange={setType}
        />
      </Field>
      {busy && (
        <div className="settings-progress" data-testid="export-progress">
          <span>{t('settings.transfer.working')}</span>
          <span className="muted">{t('settings.transfer.preparing')}</span>
          <span>{shown ?? 0}%</span>
        </div>
      )}
      {!busy && shown === 100 && <div className="settings-progress" data-testid="export-percent">100%</div>}
      <Message value={message} testId="export-message" />
      <div className="settings-actions">
        <button type="button" className="button button-ghost" data-testid="transfer-back" onClick={onBack} disabled={busy}>
          {t('settings.transfer.back')}
        </button>
        <button type="button" className="button" data-testid="export-create" onClick={() => void create()} disabled={busy}>
          {busy ? t('settings.transfer.working') : t('settings.transfer.create')}
        </button>
      </div>
    </section>
  );
}

function ImportPanel({ servers, onBack }: { servers: ServerChoice[]; onBack: () => void }) {
  const { t } = useTranslation();
  const [file, setFile] = useState('');
  const [mode, setMode] = useState<'servers' | 'custom'>('servers');
  const [server, setServer] = useState(servers[0]?.value ?? '');
  const [folder, setFolder] = useState('');
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useMessage();

  const pick = async (directory: boolean) => {
    try {
      const native = await whenNativeReady();
      const chosen = await native.showOpenDialog(
        directory
          ? { properties: ['openDirectory'] }
          : {
              properties: ['openFile'],
              filters: [
                { name: t('settings.transfer.filterBackup'), extensions: ['zip'] },
                { name: t('settings.transfer.filterAll'), extensions: ['*'] },
              ],
            },
      );
      const path = chosen?.[0];
      if (path) (directory ? setFolder : setFile)(path);
    } catch (error) {
      console.error('[Transfer] Dialog failed:', error);
    }
  };

  const targetDir = mode === 'servers' ? (servers.find((entry) => entry.value === server)?.dir ?? '') : folder;

  const run = async () => {
    if (!file) return setMessage({ kind: 'error', message: t('settings.transfer.noFile') });
    if (!targetDir) return setMessage({ kind: 'error', message: t('settings.transfer.noTarget') });
    setBusy(true);
    setMessage(null);
    try {
      const native = await whenNativeReady();
      const result = await native.importSetupBackup({ zipPath: file, targetWowDir: native.pathNormalize(targetDir) });
      setMessage(importOutcome(result, t));
    } catch (error) {
      console.error('[Transfer] Import failed:', error);
      setMessage({ kind: 'error', message: t('settings.transfer.importUnexpected') });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="card settings-card" data-testid="transfer-import">
      <Field label={t('settings.transfer.backupFile')}>
        <span className="muted settings-path" data-testid="import-file">{file}</span>
        <button type="button" className="button button-ghost" data-testid="import-pick-file" onClick={() => void pick(false)} disabled={busy}>
          <i className="bi bi-file-earmark-zip" aria-hidden="true" /> {t('settings.transfer.browse')}
        </button>
      </Field>
      <Field label={t('settings.transfer.target')}>
        <Choice
          label={t('settings.transfer.target')}
          testId="import-mode"
          value={mode}
          options={[
            { value: 'servers', label: t('settings.transfer.fromServers') },
            { value: 'custom', label: t('settings.transfer.customFolder') },
          ]}
          onChange={setMode}
        />
      </Field>
      {mode === 'servers' ? (
        <Field label={t('settings.transfer.targetServer')}>
          <Choice
            label={t('settings.transfer.targetServer')}
            testId="import-server"
            value={server}
            options={[{ value: '', label: '—' }, ...servers.map(({ value, label }) => ({ value, label }))]}
            onChange={setServer}
          />
        </Field>
      ) : (
        <Field label={t('settings.transfer.customFolder')}>
          <span className="muted settings-path" data-testid="import-folder">{folder}</span>
          <button type="button" className="button button-ghost" data-testid="import-pick-folder" onClick={() => void pick(true)} disabled={busy}>
            <i className="bi bi-folder2-open" aria-hidden="true" /> {t('settings.transfer.browse')}
          </button>
        </Field>
      )}
      {busy && <p className="settings-progress" data-testid="import-progress">{t('settings.transfer.importing')}</p>}
      <Message value={message} testId="import-message" />
      <div className="settings-actions">
        <button type="button" className="button button-ghost" data-testid="transfer-back" onClick={onBack} disabled={busy}>
          {t('settings.transfer.back')}
        </button>
        <button type="button" className="button" data-testid="import-run" onClick={() => void run()} disabled={busy}>
          {t('settings.transfer.importRun')}
        </button>
      </div>
    </section>
  );
}

// Backups of a game's settings (and addons): export from one server, import into another.
export function TransferTab({ servers }: { servers: readonly ServerEntry[] }) {
  const { t } = useTranslation();
  const [panel, setPanel] = useState<'choose' | 'export' | 'import'>('choose');
  const choices = serverFolders(servers, (position) => t('settings.transfer.serverN', { position }));
  if (panel === 'export') return <ExportPanel servers={choices} onBack={() => setPanel('choose')} />;
  if (panel === 'import') return <ImportPanel servers={choices} onBack={() => setPanel('choose')} />;
  return (
    <div className="settings-stack">
      <p className="muted">{t('settings.transfer.intro')}</p>
      <div className="settings-transfer-choices">
        <section className="card settings-card">
          <h2 className="card-title">{t('settings.transfer.exportTitle')}</h2>
          <p className="muted">{t('settings.transfer.exportText')}</p>
          <button type="button" className="button" data-testid="transfer-export-open" onClick={() => setPanel('export')}>
            <i className="bi bi-box-arrow-up" aria-hidden="true" /> {t('settings.transfer.exportButton')}
          </button>
        </section>
        <section className="card settings-card">
          <h2 className="card-title">{t('settings.transfer.importTitle')}</h2>
          <p className="muted">{t('settings.transfer.importText')}</p>
          <button type="button" className="button" data-testid="transfer-import-open" onClick={() => setPanel('import')}>
            <i className="bi bi-box-arrow-in-down" aria-hidden="true" /> {t('settings.transfer.importButton')}
          </button>
        </section>
      </div>
    </div>
  );
}
