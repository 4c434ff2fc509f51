import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastMessage } from '@/components/toasts/toastStore';
import { whenNativeReady } from '@/native/native';
import { DialogFrame } from './DialogFrame';

// The AddOns folder is read-only: explain, and offer to fix it.
export function FolderPermissionDialog(props: { gameDir: string; error: string; onClose: () => void }) {
  const { t } = useTranslation();
  const [fixing, setFixing] = useState(false);
  const [failed, setFailed] = useState(false);
  const fix = async () => {
    setFixing(true);
    try {
      const result = await (await whenNativeReady()).fixAddonsFolderPermissions(props.gameDir);
      if (result.writable) {
        showToastMessage(t('addonsPage.permission.fixed'), 'success');
        props.onClose();
        return;
      }
      setFailed(true);
    } catch {
      setFailed(true);
    } finally {
      setFixing(false);
    }
  };
  return (
    <DialogFrame title={<><i className="bi bi-shield-exclamation" aria-hidden="true" /> {t('addonsPage.permission.title')}</>} testId="folder-permission-dialog" onClose={props.onClose}>
      <Dialog.Description className="dialog-text">{t('addonsPage.permission.text')}</Dialog.Description>
      <p className="dialog-text"><strong>{t('addonsPage.permission.error')}</strong> {props.error}</p>
      {failed && (
        <p className="form-error" data-testid="permission-fix-failed">
          {t('addonsPage.permission.notFixed')} {t('addonsPage.permission.hint')}
        </p>
      )}
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.close')}</button>
        <button type="button" className="button" data-testid="permission-fix" disabled={fixing} onClick={() => void fix()}>
          {fixing ? t('addonsPage.permission.fixing') : t('addonsPage.permission.fix')}
        </button>
      </footer>
    </DialogFrame>
  );
}

// A failed operation hit a protected installation.
export function PermissionErrorDialog(props: { onClose: () => void }) {
  const { t } = useTranslation();
  return (
    <DialogFrame title={t('addonsPage.permissionError.title')} testId="permission-error-dialog" onClose={props.onClose}>
      <Dialog.Description className="dialog-text">{t('addonsPage.permissionError.text')}</Dialog.Description>
      <p className="dialog-text">{t('addonsPage.permissionError.hint')}</p>
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button" onClick={props.onClose}>{t('addonsPage.permissionError.ok')}</button>
      </footer>
    </DialogFrame>
  );
}
