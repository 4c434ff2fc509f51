import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import { focusDialogItself } from '@/components/dialogFocus';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import { openProductPage } from '@/lib/productPages';
import { leaveGuestMode, session, signOut, updateCurrentUser } from '@/lib/session/currentUser';
import { isGuestUser } from '@/lib/session/userServers';
import { fetchUser, MissingTokenError, uploadAvatar, type WpUser } from '@/lib/webService';
import { AVATAR_TYPES, avatarProblem } from './avatarRules';

const NO_AVATAR = assetUrl('public/no-avatar.jpg');

function avatarOf(record: WpUser | null): string {
  const raw = record?.meta?.avatar;
  const value = Array.isArray(raw) ? raw[0] : raw;
  return typeof value === 'string' && value.trim() !== '' ? value : NO_AVATAR;
}

type Details = { kind: 'loading' } | { kind: 'failed'; message: string } | { kind: 'ready'; record: WpUser };

// The signed-in user's card: avatar (click to change), name and e-mail, account settings on
// the website, and sign-out (or, for guests, the way to the login page).
export function ProfileCard() {
  const { t } = useTranslation();
  const user = useStore(session, (state) => state.user);
  const guest = isGuestUser(user);
  const [details, setDetails] = useState<Details>({ kind: 'loading' });
  const [avatar, setAvatar] = useState(NO_AVATAR);
  const [uploading, setUploading] = useState(false);
  const [accountOpen, setAccountOpen] = useState(false);
  const fileInput = useRef<HTMLInputElement | null>(null);
  const userId = user?.id;

  useEffect(() => {
    if (guest || userId === undefined) return;
    let live = true;
    setDetails({ kind: 'loading' });
    fetchUser(userId)
      .then((record) => {
        if (!live) return;
        if (!record || typeof record !== 'object') {
          setDetails({ kind: 'failed', message: t('settings.profile.noDetails') });
          return;
        }
        setDetails({ kind: 'ready', record });
        setAvatar(avatarOf(record));
      })
      .catch((error: unknown) => {
        if (!live) return;
        console.error('[Profile] Could not read the user:', error);
        const message = error instanceof MissingTokenError ? t('settings.profile.noToken') : t('settings.profile.fetchFailed');
        setDetails({ kind: 'failed', message });
      });
    return () => {
      live = false;
    };
  }, [guest, userId, t]);

  const pickAvatar = () => {
    if (guest) {
      showToastMessage(t('settings.profile.guestAvatar'), 'warning');
      return;
    }
    fileInput.current?.click();
  };

  const onFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    event.target.value = '';
    if (!file) return;
    const problem = avatarProblem(file, guest);
    if (problem) {
      const key = { guest: 'guestAvatar', type: 'avatarType', size: 'avatarSize' }[problem];
      showToastMessage(t(`settings.profile.${key}`), problem === 'guest' ? 'warning' : 'error');
      return;
    }
    setUploading(true);
    try {
      const answer = await uploadAvatar(file);
      if (answer.avatar_url) {
        const url = answer.avatar_url;
        setAvatar(url);
        await updateCurrentUser((current) => ({ ...current, meta: { ...(current.meta ?? {}), avatar: url } }));
        showToastMessage(t('settings.profile.avatarUpdated'), 'success');
      } else {
        showToastMessage(t('settings.profile.avatarNotUpdated'), 'error');
      }
    } catch (error) {
      console.error('[Profile] Avatar upload failed:', error);
      showToastMessage(t('settings.profile.avatarUploadFailed'), 'error');
    } finally {
      setUploading(false);
    }
  };

  const leave = async (run: () => Promise<void>) => {
    try {
      await run();
    } catch (error) {
      console.error('[Profile] Could not change the session:', error);
      showToastMessage(t('settings.profile.sessionChangeFailed'), 'error');
    }
  };

  const record = details.kind === 'ready' ? details.record : null;
  const name = guest ? t('common.guestUser') : String(record?.display_name || record?.username || user?.display_name || user?.username || '');
  const email = guest ? t('settings.profile.guestNote') : String(record?.email ?? user?.email ?? '');

  return (
    <section className="card profile-card" data-testid="profile-card">
      <button
        type="button"
        className="profile-avatar"
        data-testid="profile-avatar"
        aria-label={t('settings.profile.changeAvatar')}
        onClick={pickAvatar}
        disabled={uploading}
      >
        <img src={guest ? NO_AVATAR : avatar} alt="" onError={() => setAvatar(NO_AVATAR)} />
        <span className="profile-avatar-hint">{uploading ? <span className="spinner spinner-small" /> : <i className="bi bi-camera" aria-hidden="true" />}</span>
      </button>
      <input ref={fileInput} type="file" accept={AVATAR_TYPES.join(',')} hidden data-testid="profile-avatar-file" onChange={(e) => void onFile(e)} />
      <div className="profile-text">
        {details.kind === 'loading' && !guest ? (
          <Spinner />
        ) : (
          <>
            <span className="profile-name" data-testid="profile-name">{name}</span>
            <span className="profile-email muted" data-testid="profile-email">{email}</span>
            {details.kind === 'failed' && !guest && (
              <span className="form-error" role="alert" data-testid="profile-error">{details.message}</span>
            )}
          </>
        )}
      </div>
      <div className="profile-actions">
        {!guest && (
          <button type="button" className="button button-ghost" data-testid="profile-account" onClick={() => setAccountOpen(true)}>
            <i className="bi bi-person-gear" aria-hidden="true" /> {t('settings.profile.accountSettings')}
          </button>
        )}
        {guest ? (
          <button type="button" className="button" data-testid="profile-login" onClick={() => void leave(leaveGuestMode)}>
            <i className="bi bi-box-arrow-in-right" aria-hidden="true" /> {t('settings.profile.login')}
          </button>
        ) : (
          <button type="button" className="button button-danger-ghost" data-testid="profile-logout" onClick={() => void leave(signOut)}>
            <i className="bi bi-box-arrow-right" aria-hidden="true" /> {t('settings.profile.logout')}
          </button>
        )}
      </div>

      <Dialog.Root open={accountOpen} onOpenChange={setAccountOpen}>
        <Dialog.Portal>
          <Dialog.Overlay className="dialog-overlay" />
          <Dialog.Content className="dialog dialog-narrow" data-testid="account-dialog" onOpenAutoFocus={focusDialogItself}>
            <header className="dialog-header">
              <Dialog.Title className="dialog-title">
                <i className="bi bi-person-gear" aria-hidden="true" /> {t('settings.profile.accountTitle')}
              </Dialog.Title>
            </header>
            <Dialog.Description className="dialog-text">{t('settings.profile.accountText')}</Dialog.Description>
            <footer className="dialog-footer dialog-actions">
              <Dialog.Close asChild>
                <button type="button" className="button button-ghost">{t('common.cancel')}</button>
              </Dialog.Close>
              <button
                type="button"
                className="button"
                data-testid="account-continue"
                onClick={() => {
                  setAccountOpen(false);
                  void openProductPage('account');
                }}
              >
                {t('common.continue')}
              </button>
            </footer>
          </Dialog.Content>
        </Dialog.Portal>
      </Dialog.Root>
    </section>
  );
}
