import * as Dialog from '@radix-ui/react-dialog';
import { useCallback, useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { focusDialogItself } from '@/components/dialogFocus';
import { showToastMessage } from '@/components/toasts/toastStore';
import { getNative } from '@/native/native';
import { session } from '@/lib/session/currentUser';
import { isGuestUser, type ServerEntry } from '@/lib/session/userServers';
import { checkExecutable, type CheckOutcome } from './executableCheck';
import { EXPANSION_KEYS, EXPANSIONS, expansionOf, isClassic, posterPicture, storedVersion, type ClientKind, type ExpansionKey } from './expansions';
import { cleanRealmlist, detectRealmlist, isValidRealmlist, writeRealmlist, type GameFiles } from './realmlist';
import { DEFAULT_IMAGE, PINNED_EVENT, addServer, editServer, removeServer, togglePin, type ServerRecord } from './serverStore';

/** The frame's "Create server" entry and the servers page open the add dialog with this window event. */
export const ADD_SERVER_EVENT = 'openAddServerModal';
/** Announces a changed server list; the servers page reloads. */
export const SERVERS_CHANGED_EVENT = 'serversUpdated';

export function openAddServer(): void {
  window.dispatchEvent(new CustomEvent(ADD_SERVER_EVENT));
}

const MAX_LOGO_BYTES = 2 * 1024 * 1024;
const LOGO_EXTENSIONS = ['jpg', 'jpeg', 'png', 'webp'];

export function gameFiles(): GameFiles {
  const native = getNative();
  return {
    pathJoin: (...parts) => native.pathJoin(...parts),
    readDirAndFiles: (dir) => native.readDirAndFiles(dir),
    readFile: (path) => native.readFile(path),
    overwriteFile: (path, text) => native.overwriteFile(path, text),
  };
}

/** Why a logo is refused: a catalogue key, or null when it is fine. */
export function logoProblem(file: { name: string; size: number }): string | null {
  const ext = file.name.split('.').pop()?.toLowerCase() ?? '';
  if (!LOGO_EXTENSIONS.includes(ext)) return 'servers.form.logoType';
  if (file.size > MAX_LOGO_BYTES) return 'servers.form.logoSize';
  return null;
}

const KIND_KEYS: Record<string, string> = { Default: 'servers.client.defaultBadge', Classic: 'servers.client.classicBadge' };

/** The check's placeholders with the client kinds in the current language. */
function kindNames(params: Record<string, string> | undefined, t: (key: string) => string): Record<string, string> | undefined {
  if (!params) return params;
  const out = { ...params };
  for (const key of ['wrongClientType', 'correctClientType']) {
    const value = out[key];
    if (value && KIND_KEYS[value]) out[key] = t(KIND_KEYS[value] as string);
  }
  return out;
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error ?? '');
}

/** The file whose realmlist write failed, for the permission repair. */
class RealmlistWriteError extends Error {
  constructor(
    message: string,
    readonly filePath: string,
  ) {
    super(message);
  }
}

async function writeRealmlistFiles(dir: string, version: string, value: string): Promise<void> {
  const files = gameFiles();
  let last = '';
  const tracked: GameFiles = {
    ...files,
    overwriteFile: async (path, text) => {
      last = path;
      return files.overwriteFile(path, text);
    },
  };
  try {
    await writeRealmlist(tracked, dir, version, value);
  } catch (error) {
    throw new RealmlistWriteError(errorText(error), last);
  }
}

type Step = 'client' | 'form' | 'done';

export interface ServerDialogProps {
  mode: 'add' | 'edit';
  server?: ServerEntry;
  onClose: () => void;
  /** After the server was deleted from the dialog. */
  onDeleted?: () => void;
}

// Adds a server (client choice, form, executable check, success screen) or edits one.
export function ServerDialog({ mode, server, onClose, onDeleted }: ServerDialogProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useStore(session, (state) => state.user);
  const guest = isGuestUser(user);
  const editing = mode === 'edit' && server !== undefined;
  const [step, setStep] = useState<Step>(editing ? 'form' : 'client');
  const [kind, setKind] = useState<ClientKind>(editing && isClassic(server.s_version) ? 'classic' : 'default');
  const [name, setName] = useState(editing ? String(server.s_name ?? '') : '');
  const [expansion, setExpansion] = useState<ExpansionKey | null>(editing ? expansionOf(server.s_version) : null);
  const [exe, setExe] = useState(editing ? String(server.s_path ?? '') : '');
  const originalImage = editing ? String(server.s_image ?? '') : '';
  const [logoFile, setLogoFile] = useState<File | null>(null);
  const [logoPreview, setLogoPreview] = useState(originalImage || DEFAULT_IMAGE);
  const [realmlist, setRealmlist] = useState(editing ? String(server.s_realmlist ?? '') : '');
  const [outcome, setOutcome] = useState<CheckOutcome | null>(null);
  const [checking, setChecking] = useState(false);
  const [confirmed, setConfirmed] = useState(false);
  const [creatingFolders, setCreatingFolders] = useState(false);
  const [formError, setFormError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [added, setAdded] = useState<{ record: ServerRecord; index: number } | null>(null);
  const [pinnedNow, setPinnedNow] = useState(false);
  const [repair, setRepair] = useState<{ message: string; filePath: string; dir: string; version: string; value: string } | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const logoInput = useRef<HTMLInputElement>(null);
  const checkRun = useRef(0);

  const runCheck = useCallback(async (file: string, exp: ExpansionKey | null, clientKind: ClientKind) => {
    if (!file) return;
    const run = ++checkRun.current;
    setChecking(true);
    setConfirmed(false);
    const native = getNative();
    const answer = await native.checkWowVersion(file);
    const addons = await native.checkAddonsFolder(native.pathDirname(file));
    if (run !== checkRun.current) return;
    setOutcome(checkExecutable({ expansion: exp, kind: clientKind, addonsFolder: addons, answer }));
    setChecking(false);
  }, []);

  useEffect(() => {
    if (exe) void runCheck(exe, expansion, kind);
  }, [exe, expansion, kind, runCheck]);

  useEffect(() => {
    if (!editing || realmlist || kind === 'classic' || !server.s_dir) return;
    detectRealmlist(gameFiles(), String(server.s_dir), server.s_version)
      .then((found) => found && setRealmlist(found))
      .catch(() => undefined);
    // Only when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const reset = () => {
    setName('');
    setExpansion(null);
    setExe('');
    setLogoFile(null);
    setLogoPreview(DEFAULT_IMAGE);
    setOutcome(null);
    setConfirmed(false);
    setFormError(null);
  };

  const chooseLogo = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const problem = logoProblem(file);
    if (problem) {
      showToastMessage(t(problem), 'error');
      return;
    }
    setLogoFile(file);
    setLogoPreview(URL.createObjectURL(file));
  };

  const removeLogo = () => {
    setLogoFile(null);
    setLogoPreview(DEFAULT_IMAGE);
  };

  const chooseExe = async () => {
    if (!expansion) {
      setFormError(t('servers.form.expansionFirst'));
      return;
    }
    setFormError(null);
    try {
      const chosen = await getNative().showOpenDialog({
        properties: ['openFile'],
        filters: [{ name: 'Executable Files', extensions: ['exe'] }],
      });
      if (chosen[0]) setExe(chosen[0]);
    } catch (error) {
      console.error('[Servers] The file dialog failed:', error);
      setFormError(errorText(error));
    }
  };

  const createFolders = async () => {
    const native = getNative();
    setCreatingFolders(true);
    try {
      await native.ensureAddonsFolder(native.pathDirname(exe));
      showToastMessage(t('servers.check.foldersCreated'), 'success');
      await runCheck(exe, expansion, kind);
    } catch (error) {
      showToastMessage(t('servers.check.foldersFailed', { error: errorText(error) }), 'error');
    } finally {
      setCreatingFolders(false);
    }
  };

  const valid = !checking && outcome !== null && (outcome.status === 'success' || (outcome.confirmable === true && confirmed));
  const cleanedRealmlist = cleanRealmlist(realmlist);
  const realmlistOk = isValidRealmlist(cleanedRealmlist);

  const announce = () => {
    window.dispatchEvent(new CustomEvent(SERVERS_CHANGED_EVENT));
    window.dispatchEvent(new CustomEvent(PINNED_EVENT));
  };

  const save = async () => {
    if (!user) return;
    if (!name.trim() || !expansion || !exe) {
      setFormError(t('servers.form.required'));
      return;
    }
    if (!realmlistOk) {
      setFormError(t('servers.form.realmlistInvalid'));
      return;
    }
    setFormError(null);
    setSaving(true);
    const native = getNative();
    const version = storedVersion(expansion, kind);
    const dir = native.pathToStorage(native.pathDirname(exe));
    try {
      if (!editing) {
        let detected = '';
        if (kind === 'default') {
          detected = cleanRealmlist(await detectRealmlist(gameFiles(), dir, version).catch(() => ''));
          if (!isValidRealmlist(detected)) {
            console.warn('[Servers] The realmlist in the game files is not a plain address; it is not kept.');
            detected = '';
          }
        }
        const result = await addServer(user, {
          record: { s_name: name.trim(), s_version: version, s_path: native.pathToStorage(exe), s_dir: dir, s_realmlist: detected },
          logo: logoFile,
        });
        setAdded({ record: result.record, index: result.list.length - 1 });
        setStep('done');
        announce();
        return;
      }
      const exeChanged = exe !== server.s_path;
      const gameDir = exeChanged ? dir : String(server.s_dir ?? dir);
      let failed: RealmlistWriteError | null = null;
      if (kind === 'default' && cleanedRealmlist && gameDir) {
        try {
          await writeRealmlistFiles(gameDir, version, cleanedRealmlist);
        } catch (error) {
          failed = error instanceof RealmlistWriteError ? error : new RealmlistWriteError(errorText(error), '');
        }
      }
      const removed = logoFile === null && logoPreview === DEFAULT_IMAGE && originalImage !== '' && originalImage !== DEFAULT_IMAGE;
      await editServer(user, {
        record: { ...server, s_name: name.trim(), s_version: version, s_path: native.pathToStorage(exe), s_dir: gameDir, s_realmlist: cleanedRealmlist },
        logo: logoFile,
        removeLogo: removed,
        previousImage: originalImage,
      });
      showToastMessage(t('servers.edit.saved'), 'success');
      announce();
      if (failed) setRepair({ message: failed.message, filePath: failed.filePath, dir: gameDir, version, value: cleanedRealmlist });
      else onClose();
    } catch (error) {
      console.error('[Servers] Saving the server failed:', error);
      setFormError(errorText(error) === 'Failed to retrieve token.' ? t('servers.errors.noToken') : t('servers.errors.saveFailed'));
    } finally {
      setSaving(false);
    }
  };

  const repairAndRetry = async () => {
    if (!repair) return;
    try {
      if (repair.filePath) await getNative().fixFilePermissions(repair.filePath);
      await writeRealmlistFiles(repair.dir, repair.version, repair.value);
      showToastMessage(t('servers.edit.saved'), 'success');
      onClose();
    } catch (error) {
      setRepair({ ...repair, message: errorText(error) });
      showToastMessage(t('servers.edit.realmlistFailed'), 'error');
    }
  };

  const pin = () => {
    if (!added) return;
    const result = togglePin(guest, added.record, added.index);
    if (result === 'limit') showToastMessage(t('servers.pin.limit'), 'warning');
    else {
      setPinnedNow(true);
      showToastMessage(t('servers.pin.pinned'), 'success');
    }
  };

  const deleteServer = async () => {
    setConfirmDelete(false);
    if (!user || !server) return;
    const result = await removeServer(user, server);
    if (result === 'deleted') {
      showToastMessage(t('servers.delete.done'), 'success');
      announce();
      onClose();
      onDeleted?.();
      return;
    }
    const keys = { noId: 'servers.delete.noId', refused: 'servers.delete.refused', noToken: 'servers.delete.signInAgain', failed: 'servers.errors.generic' } as const;
    showToastMessage(t(keys[result]), 'error');
  };

  const classic = kind === 'classic';
  const title = editing ? t('servers.edit.title') : t('servers.add.title');

  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog server-dialog" data-testid={editing ? 'edit-server-dialog' : 'add-server-dialog'} onOpenAutoFocus={focusDialogItself}
          aria-describedby={undefined}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              <i className={`bi ${editing ? 'bi-pencil-square' : 'bi-plus-square'}`} aria-hidden="true" /> {title}
            </Dialog.Title>
            <Dialog.Close className="icon-button" aria-label={t('common.close')}>
              <i className="bi bi-x-lg" aria-hidden="true" />
            </Dialog.Close>
          </header>

          {step === 'client' && (
            <div className="dialog-body">
              <p className="muted">{t('servers.add.chooseClient')}</p>
              <div className="client-choice">
                {(['default', 'classic'] as const).map((choice) => (
                  <button key={choice} type="button" className="client-option" data-testid={`client-${choice}`}
                    onClick={() => {
                      setKind(choice);
                      setStep('form');
                    }}>
                    <i className={`bi ${choice === 'default' ? 'bi-controller' : 'bi-hourglass-split'}`} aria-hidden="true" />
                    <span className="client-option-title">{t(`servers.client.${choice}Title`)}</span>
                    <span className="muted">{t(`servers.client.${choice}Hint`)}</span>
                  </button>
                ))}
              </div>
            </div>
          )}

          {step === 'form' && !repair && (
            <div className="dialog-body server-form">
              <label className="field">
                <span className="field-label">{t('servers.form.name')}</span>
                <input className="input" data-testid="server-name-input" value={name} onChange={(e) => setName(e.target.value)} />
              </label>

              <div className="field">
                <span className="field-label">{t('servers.form.logo')}</span>
                <div className="logo-field">
                  <img className="server-logo large" src={assetUrl(logoPreview)} alt="" />
                  <div className="logo-actions">
                    <button type="button" className="button button-ghost" onClick={() => logoInput.current?.click()}>{t('servers.form.chooseLogo')}</button>
                    {logoPreview !== DEFAULT_IMAGE && (
                      <button type="button" className="link-button small" data-testid="remove-logo" onClick={removeLogo}>{t('servers.form.removeLogo')}</button>
                    )}
                    <span className="muted small">{t('servers.form.logoHint')}</span>
                  </div>
                  <input ref={logoInput} type="file" hidden accept=".jpg,.jpeg,.png,.webp" data-testid="logo-input" onChange={chooseLogo} />
                </div>
              </div>

              <div className="field">
                <span className="field-label">{t('servers.form.expansion')}</span>
                <div className="expansion-grid" role="radiogroup">
                  {EXPANSION_KEYS.map((key) => (
                    <button key={key} type="button" role="radio" aria-checked={expansion === key} data-testid={`expansion-${key}`}
                      className={`expansion-option${expansion === key ? ' selected' : ''}`} onClick={() => setExpansion(key)}>
                      <img src={assetUrl(posterPicture(key))} alt="" />
                      <span>{EXPANSIONS[key].short}</span>
                    </button>
                  ))}
                </div>
              </div>

              <div className="field">
                <span className="field-label">{t('servers.form.executable')}</span>
                <div className="exe-field">
                  <button type="button" className="button button-ghost" data-testid="choose-exe" disabled={!expansion} onClick={() => void chooseExe()}>
                    <i className="bi bi-folder2-open" aria-hidden="true" /> {t('servers.form.select')}
                  </button>
                  <span className="exe-path" data-testid="exe-path">
                    {exe || (classic ? t('servers.form.exeHintClassic') : t('servers.form.exeHintDefault'))}
                  </span>
                </div>
                {checking && <p className="check-line muted" data-testid="exe-checking">{t('servers.check.checking')}</p>}
                {!checking && outcome && (
                  <div className={`check-line check-${outcome.status}`} data-testid="exe-check" data-status={outcome.status}>
                    <i className={`bi ${outcome.status === 'success' ? 'bi-check-circle' : outcome.status === 'warning' ? 'bi-exclamation-triangle' : 'bi-x-circle'}`} aria-hidden="true" />
                    <span>{t(`servers.check.${outcome.key}`, kindNames(outcome.params, t))}</span>
                    {outcome.missingFolders && (
                      <button type="button" className="link-button small" data-testid="create-folders" disabled={creatingFolders} onClick={() => void createFolders()}>
                        {creatingFolders ? t('servers.check.creatingFolders') : t('servers.check.createFolders')}
                      </button>
                    )}
                    {outcome.confirmable && !confirmed && (
                      <button type="button" className="link-button small" data-testid="use-anyway" onClick={() => setConfirmed(true)}>
                        {t('servers.check.useAnyway')}
                      </button>
                    )}
                  </div>
                )}
              </div>

              {editing && !classic && (
                <label className="field">
                  <span className="field-label">{expansion === 'legion' ? t('servers.form.portal') : t('servers.form.realmlist')}</span>
                  <span className="muted small">{expansion === 'legion' ? t('servers.form.portalHint') : t('servers.form.realmlistHint')}</span>
                  <span className="input-prefixed">
                    <span className="input-prefix">{expansion === 'legion' ? 'SET portal' : 'set realmlist'}</span>
                    <input className="input" data-testid="realmlist-input" value={realmlist} onChange={(e) => setRealmlist(e.target.value)} />
                  </span>
                  {!realmlistOk && <span className="form-error" data-testid="realmlist-invalid">{t('servers.form.realmlistInvalid')}</span>}
                </label>
              )}

              {formError && <p className="form-error" data-testid="server-form-error">{formError}</p>}
            </div>
          )}

          {repair && (
            <div className="dialog-body" data-testid="realmlist-repair">
              <p className="form-error">{t('servers.edit.realmlistFailed')}: {repair.message}</p>
              <p>{t('servers.edit.repairQuestion')}</p>
            </div>
          )}

          {step === 'done' && added && (
            <div className="dialog-body server-done" data-testid="server-added">
              <img className="server-logo large" src={assetUrl(logoFile ? logoPreview : 'public/icon-shield.png')} alt="" />
              <h2>{t('servers.add.created')}</h2>
              <p className="server-done-name">{added.record.s_name}</p>
            </div>
          )}

          <footer className="dialog-footer dialog-actions">
            {step === 'form' && !editing && !repair && (
              <button type="button" className="button button-ghost" data-testid="server-back" onClick={() => {
                reset();
                setStep('client');
              }}>{t('servers.add.back')}</button>
            )}
            {step === 'form' && editing && !repair && (
              <button type="button" className="button button-danger-ghost" data-testid="edit-delete" onClick={() => setConfirmDelete(true)}>
                {t('servers.delete.confirm')}
              </button>
            )}
            {step === 'form' && !repair && (
              <button type="button" className="button" data-testid="server-save" disabled={!valid || saving || !realmlistOk} onClick={() => void save()}>
                {editing ? t('servers.edit.save') : t('servers.add.title')}
              </button>
            )}
            {repair && (
              <>
                <button type="button" className="button button-ghost" onClick={onClose}>{t('common.close')}</button>
                <button type="button" className="button" data-testid="repair-retry" onClick={() => void repairAndRetry()}>{t('servers.edit.repairRetry')}</button>
              </>
            )}
            {step === 'done' && added && (
              <>
                <button type="button" className="button button-ghost" data-testid="server-pin" disabled={pinnedNow} onClick={pin}>
                  <i className="bi bi-pin-angle" aria-hidden="true" /> {pinnedNow ? t('servers.add.pinned') : t('servers.add.pin')}
                </button>
                <button type="button" className="button" data-testid="server-continue" onClick={() => {
                  onClose();
                  navigate(`/server/${encodeURIComponent(added.record.s_id)}`);
                }}>{t('common.continue')}</button>
              </>
            )}
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
      <ConfirmDialog
        open={confirmDelete}
        testId="delete-server-dialog"
        icon="bi-trash"
        danger
        title={t('servers.delete.title')}
        message={t('servers.delete.message')}
        confirmLabel={t('servers.delete.confirm')}
        cancelLabel={t('common.cancel')}
        onConfirm={() => void deleteServer()}
        onCancel={() => setConfirmDelete(false)}
      />
    </Dialog.Root>
  );
}

/** The add dialog, opened from anywhere by ADD_SERVER_EVENT. */
export function AddServerHost() {
  const [open, setOpen] = useState(0);
  useEffect(() => {
    const onOpen = () => setOpen((n) => n + 1);
    window.addEventListener(ADD_SERVER_EVENT, onOpen);
    return () => window.removeEventListener(ADD_SERVER_EVENT, onOpen);
  }, []);
  return open > 0 ? <ServerDialog key={open} mode="add" onClose={() => setOpen(0)} /> : null;
}
