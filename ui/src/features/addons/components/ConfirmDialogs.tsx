import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { showToastMessage } from '@/components/toasts/toastStore';
import { whenNativeReady } from '@/native/native';
import type { Ambiguity } from '../detection/scan';
import type { DeleteConfirmationRequest } from '../engine/runtime';
import { folderNamesOf, includesFolder, variationIdsOf, variationParentOf, type CatalogAddon, type InstalledAddon } from '../model';
import { isPathInsideDirectory } from '../names';
import type { AddonsSession } from '../hooks/addonsSession';
import { overwriteRepository, type OverwriteStep } from '../hooks/useAddonActions';
import { compareTitles, displayTitle } from './browseListing';
import { DialogFrame } from '@/components/DialogFrame';

function Frame(props: { title: string; testId: string; onClose: () => void; children: ReactNode; footer: ReactNode }) {
  return (
    <DialogFrame title={props.title} testId={props.testId} onClose={props.onClose}>
      {props.children}
      <footer className="dialog-footer dialog-actions">{props.footer}</footer>
    </DialogFrame>
  );
}

// Deleting (or replacing) an addon that others bundle or that bundles others.
export function DeleteConfirmDialog(props: { session: AddonsSession; request: DeleteConfirmationRequest }) {
  const { t } = useTranslation();
  const { session, request } = props;
  const [checked, setChecked] = useState<Set<number>>(() => new Set(request.children.map((c) => c.id)));
  const install = request.mode === 'installation';
  const close = () => session.store.setState({ deleteConfirmation: null });
  const confirm = async () => {
    close();
    const children = request.children.filter((c) => checked.has(c.id));
    if (!install) {
      await session.engine.deleteAddon(request.addon, session.context(), {
        confirmedChildren: children,
        message: t('addonsPage.delete.deletedMany'),
        restoredMessage: t('addonsPage.bulk.restored', { count: children.length + 1 }),
      });
      return;
    }
    if (request.record) await session.engine.switchVariation(request.record, session.context(), { confirmed: true });
  };
  return (
    <Frame title={install ? t('addonsPage.delete.confirmInstallTitle') : t('addonsPage.delete.confirmTitle')} testId="delete-confirm" onClose={close}
      footer={<>
        <button type="button" className="button button-ghost" onClick={close}>{t('common.cancel')}</button>
        <button type="button" className="button button-danger" data-testid="delete-confirm-ok" onClick={() => void confirm()}>{install ? t('common.continue') : t('addonsPage.menu.delete')}</button>
      </>}>
      <Dialog.Description className="dialog-text">
        {install ? (
          <>{t('addonsPage.delete.switchingFrom')} <strong>{displayTitle(request.addon)}</strong> → <strong>{request.record ? displayTitle(request.record) : ''}</strong></>
        ) : (
          <>{t('addonsPage.delete.aboutTo')} <strong>{displayTitle(request.addon)}</strong></>
        )}
      </Dialog.Description>
      {request.parents.length > 0 && (
        <p className="form-error">
          <strong>{t('addonsPage.delete.warning')}</strong> {t('addonsPage.delete.bundledInto')} {request.parents.map(displayTitle).join(', ')}. {t('addonsPage.delete.mightBreak')}
        </p>
      )}
      {request.children.length > 0 && (
        <>
          <p className="dialog-text">{t('addonsPage.delete.children', { addonName: displayTitle(request.addon) })}</p>
          <ul className="check-list">
            {request.children.map((child) => (
              <li key={child.id}>
                <label className="check">
                  <input type="checkbox" checked={checked.has(child.id)} onChange={() => setChecked((now) => {
                    const next = new Set(now);
                    if (next.has(child.id)) next.delete(child.id);
                    else next.add(child.id);
                    return next;
                  })} /> {t('addonsPage.menu.delete')} {displayTitle(child)}
                </label>
              </li>
            ))}
          </ul>
        </>
      )}
    </Frame>
  );
}

// The scan's ambiguities, asked one after another.
export function AmbiguityQueue(props: { session: AddonsSession }) {
  const first = useStore(props.session.store, (s) => s.ambiguities[0]);
  // Keyed by folder: each question starts with its own choice.
  return first ? <AmbiguityDialog key={first.folder.toLowerCase()} session={props.session} ambiguity={first} /> : null;
}

// A folder matches several variations: the user picks one, or keeps theirs as a custom addon.
export function AmbiguityDialog(props: { session: AddonsSession; ambiguity: Ambiguity }) {
  const { t } = useTranslation();
  const { session, ambiguity } = props;
  const candidates = [...ambiguity.candidates].sort((a, b) => compareTitles(displayTitle(a), displayTitle(b)));
  const [choice, setChoice] = useState<number>(candidates[0]?.id ?? 0);
  const [busy, setBusy] = useState(false);
  const next = () => session.answerAmbiguity(ambiguity.folder);
  const install = async () => {
    const chosen = candidates.find((c) => c.id === choice);
    if (!chosen) return;
    setBusy(true);
    const title = displayTitle(chosen);
    try {
      const native = await whenNativeReady();
      const { gameFolder, addonsDir } = await session.engine.resolveAddonsDir(session.gameDir);
      if (!isPathInsideDirectory(addonsDir, gameFolder)) {
        showToastMessage(t('addonsPage.ambiguity.invalidPath'), 'error');
        return;
      }
      // Install first; the other candidates' folders go only once the chosen one is in place.
      const ok = await session.engine.installAddon(chosen, { isReinstall: true, skipConfirmation: true }, { ...session.context(), silent: true, skipRefresh: true });
      if (!ok) throw new Error(t('addonsPage.ambiguity.failed', { title }));
      const keep = folderNamesOf(chosen);
      const listing = await native.readDir(addonsDir);
      for (const other of candidates.filter((c) => c.id !== chosen.id)) {
        for (const folder of folderNamesOf(other)) {
          if (includesFolder(keep, folder)) continue;
          const actual = listing.find((name) => name.toLowerCase() === folder.toLowerCase());
          if (actual) await native.deleteFolder(native.pathJoin(addonsDir, actual));
        }
      }
      showToastMessage(t('addonsPage.ambiguity.installed', { title }), 'success');
      await session.rescan();
    } catch (error) {
      const e = error as { code?: string; message?: string };
      const locked = e.code === 'ELOCKED' || e.code === 'EPERM';
      showToastMessage(locked ? t('addonsPage.ambiguity.cannotUpdate', { title, message: e.message ?? '' }) : t('addonsPage.ambiguity.failed', { title }), 'error');
    } finally {
      setBusy(false);
      next();
    }
  };
  const cancel = async () => {
    next();
    await session.engine.markAsCustom(ambiguity, session.context());
  };
  return (
    <Frame title={t('addonsPage.ambiguity.title')} testId="ambiguity-dialog" onClose={() => void cancel()}
      footer={<>
        <button type="button" className="button button-ghost" data-testid="ambiguity-cancel" disabled={busy} onClick={() => void cancel()}>{t('common.cancel')}</button>
        <button type="button" className="button" data-testid="ambiguity-install" disabled={busy} onClick={() => void install()}>{t('addonsPage.install')}</button>
      </>}>
      <Dialog.Description className="dialog-text">{t('addonsPage.ambiguity.text')}</Dialog.Description>
      <ul className="check-list">
        {candidates.map((c) => (
          <li key={c.id}>
            <label className="check"><input type="radio" name="ambiguity" checked={choice === c.id} onChange={() => setChoice(c.id)} /> {displayTitle(c)}</label>
          </li>
        ))}
      </ul>
    </Frame>
  );
}

// Switch an installed addon to another variation of its family.
export function VariationDialog(props: { session: AddonsSession; addon: InstalledAddon; onClose: () => void }) {
  const { t } = useTranslation();
  const { session, addon } = props;
  const [family, setFamily] = useState<CatalogAddon[] | null>(null);
  useEffect(() => {
    let live = true;
    const catalog = session.store.getState().catalog;
    const lookup = async (id: number) => catalog.find((r) => r.id === id) ?? (await session.engine.catalog.fetchAddonById(session.expansion, id));
    (async () => {
      const parent = (await lookup(variationParentOf(addon) ?? addon.id)) ?? addon;
      const members = await Promise.all(variationIdsOf(parent).map(lookup));
      return [parent, ...members.filter((m): m is CatalogAddon => Boolean(m))];
    })()
      .then((list) => live && setFamily(list))
      .catch(() => {
        showToastMessage(t('addonsPage.variations.failed'), 'error');
        props.onClose();
      });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [addon, session]);
  return (
    <Frame title={t('addonsPage.variations.title')} testId="variation-dialog" onClose={props.onClose}
      footer={<button type="button" className="button button-ghost" onClick={props.onClose}>{t('common.cancel')}</button>}>
      <Dialog.Description className="dialog-text">{t('addonsPage.variations.text')}</Dialog.Description>
      <ul className="check-list">
        {(family ?? []).map((member) => (
          <li key={member.id}>
            <button type="button" className="button button-ghost" data-testid="variation-choice" disabled={member.id === addon.id} onClick={() => {
              props.onClose();
              void session.engine.switchVariation(member, session.context());
            }}>{displayTitle(member)}</button>
          </li>
        ))}
      </ul>
    </Frame>
  );
}

// A catalogue install over a repository import of the same addon: replace it, or leave it.
export function AlreadyInstalledDialog(props: { session: AddonsSession; record: CatalogAddon; repo: InstalledAddon }) {
  const { t } = useTranslation();
  const { session } = props;
  const [step, setStep] = useState<OverwriteStep | null>(null);
  const close = () => session.store.setState({ alreadyInstalled: null });
  const run = async () => {
    await overwriteRepository(session, props.record, props.repo, setStep);
    close();
  };
  return (
    <Frame title={t('addonsPage.alreadyInstalled.title')} testId="already-installed" onClose={() => step === null && close()}
      footer={<>
        <button type="button" className="button button-ghost" disabled={step !== null} onClick={close}>{t('common.cancel')}</button>
        <button type="button" className="button" data-testid="already-installed-install" disabled={step !== null} onClick={() => void run()}>{t('addonsPage.install')}</button>
      </>}>
      <Dialog.Description className="dialog-text">{t('addonsPage.alreadyInstalled.text')}</Dialog.Description>
      <p className="dialog-text">{t('addonsPage.alreadyInstalled.hint')}</p>
      {step && <p className="muted dialog-text" data-testid="already-installed-step">{t(step === 'deleting' ? 'addonsPage.alreadyInstalled.deleting' : 'addonsPage.alreadyInstalled.installing')}</p>}
    </Frame>
  );
}
