import * as Dialog from '@radix-ui/react-dialog';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { showToastMessage } from '@/components/toasts/toastStore';
import { session as userSession } from '@/lib/session/currentUser';
import { MissingTokenError, reportAddon } from '@/lib/webService';
import type { CatalogAddon } from '../model';
import type { AddonsSession } from '../hooks/addonsSession';
import { displayTitle } from './browseListing';
import { DialogFrame } from '@/components/DialogFrame';

export function ReportDialog(props: { session: AddonsSession; addon: CatalogAddon; onClose: () => void }) {
  const { t } = useTranslation();
  const user = useStore(userSession, (s) => s.user);
  const [text, setText] = useState('');
  const [error, setError] = useState('');
  const send = async () => {
    if (!text.trim()) {
      setError(t('addonsPage.report.empty'));
      return;
    }
    const title = displayTitle(props.addon);
    const postType = String(props.addon.type ?? `${props.session.expansion}-addons`);
    try {
      await reportAddon({
        title: `Report for Addon: ${title}`,
        content: text,
        meta: {
          addon_id: props.addon.id,
          addon_name: title,
          addon_report_expansion: postType,
          post_type: postType,
          author_username: String((user as { username?: string } | null)?.username ?? ''),
        },
      });
      showToastMessage(t('addonsPage.report.sent'), 'success');
      props.onClose();
    } catch (failure) {
      showToastMessage(failure instanceof MissingTokenError ? t('addonsPage.report.noToken') : t('addonsPage.report.failed'), 'error');
    }
  };
  return (
    <DialogFrame title={t('addonsPage.report.title')} testId="report-dialog" onClose={props.onClose}>
      <Dialog.Description className="dialog-text">{t('addonsPage.report.text')}</Dialog.Description>
      <textarea className="input code-box" placeholder={t('addonsPage.report.placeholder')} value={text} onChange={(e) => setText(e.target.value)} />
      {error && <p className="form-error">{error}</p>}
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.cancel')}</button>
        <button type="button" className="button" onClick={() => void send()}>{t('addonsPage.report.send')}</button>
      </footer>
    </DialogFrame>
  );
}
