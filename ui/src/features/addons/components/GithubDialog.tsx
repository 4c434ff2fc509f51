import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastMessage } from '@/components/toasts/toastStore';
import { EXPANSION_KEYWORDS, normalizeExpansion, parseGitHubUrl } from '../github';
import type { InstalledAddon } from '../model';
import type { AddonsSession } from '../hooks/addonsSession';
import { DialogFrame } from '@/components/DialogFrame';

export const INSPECT_DELAY_MS = 500;
const EXAMPLE_REPO = 'https://github.com/owner/repository';

// Install (or re-install on another branch) an addon from a public GitHub repository.
export function GithubDialog(props: { session: AddonsSession; switchFrom?: InstalledAddon; onClose: () => void }) {
  const { t } = useTranslation();
  const { session, switchFrom } = props;
  const lockedUrl = switchFrom ? String(switchFrom.custom_fields?.repo_url || switchFrom.custom_fields?.website_link || '') : '';
  const [url, setUrl] = useState(lockedUrl);
  const [branches, setBranches] = useState<string[]>([]);
  const [defaultBranch, setDefaultBranch] = useState('');
  const [branch, setBranch] = useState('');
  const [preselected, setPreselected] = useState(false);
  const [inspecting, setInspecting] = useState(false);
  const [inspectError, setInspectError] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [conflict, setConflict] = useState<string[] | null>(null);
  const latest = useRef(0);

  // 500 ms after the last change, a GitHub address is inspected; only the latest answer counts.
  useEffect(() => {
    const parsed = parseGitHubUrl(url.trim());
    setBranches([]);
    setInspectError('');
    if (!parsed) return;
    const mine = ++latest.current;
    const timer = setTimeout(() => {
      setInspecting(true);
      session.engine
        .chooseBranch(url.trim(), { expansion: session.expansion, preferredRef: switchFrom?.localGitRef })
        .then((choice) => {
          if (mine !== latest.current) return;
          if (choice.branches.length === 0) throw new Error(t('addonsPage.github.branchesFailed'));
          setBranches(choice.branches);
          setDefaultBranch(choice.defaultBranch ?? '');
          setBranch(choice.gitRef);
          setPreselected(true);
        })
        .catch((failure: unknown) => {
          if (mine !== latest.current) return;
          setInspectError((failure as Error)?.message || t('addonsPage.github.branchesFailed'));
          const hint = parseGitHubUrl(url.trim())?.refHint;
          setBranch(hint || EXPANSION_KEYWORDS[normalizeExpansion(session.expansion)]?.[0] || '');
        })
        .finally(() => mine === latest.current && setInspecting(false));
    }, INSPECT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [url, session, switchFrom, t]);

  const install = async () => {
    const text = url.trim();
    if (!text) return setError(t('addonsPage.github.urlRequired'));
    if (!parseGitHubUrl(text)) return setError(`${t('addonsPage.github.invalidUrl')} (${EXAMPLE_REPO})`);
    if (!branch.trim()) return setError(t('addonsPage.github.branchRequired'));
    setError('');
    setBusy(true);
    try {
      const result = await session.engine.installFromRepository(
        text,
        { gitRef: branch.trim(), replaceExistingFolders: Boolean(switchFrom), title: switchFrom ? String((switchFrom.title as { rendered?: string })?.rendered ?? switchFrom.title) : undefined },
        session.context(),
      );
      if (result.status === 'conflict') {
        setConflict(result.folders);
        return;
      }
      await session.rescan();
      props.onClose();
    } catch (failure) {
      showToastMessage((failure as Error)?.message || t(switchFrom ? 'addonsPage.github.switchFailed' : 'addonsPage.github.failed'), 'error');
      props.onClose();
    } finally {
      setBusy(false);
    }
  };

  if (conflict) {
    return (
      <DialogFrame title={t('addonsPage.github.conflictTitle')} testId="github-conflict" onClose={props.onClose}>
        <Dialog.Description className="dialog-text">{t('addonsPage.github.conflictText')}</Dialog.Description>
        <ul>{conflict.map((f) => <li key={f}><code>{f}</code></li>)}</ul>
        <p className="dialog-text">{t('addonsPage.github.conflictHint')}</p>
        <footer className="dialog-footer dialog-actions"><button type="button" className="button" onClick={props.onClose}>{t('common.close')}</button></footer>
      </DialogFrame>
    );
  }

  return (
    <DialogFrame title={<><i className="bi bi-github" aria-hidden="true" /> {switchFrom ? t('addonsPage.github.switchTitle') : t('addonsPage.github.title')}</>} testId="github-dialog" onClose={() => {
          if (!busy) props.onClose();
        }}>
      <Dialog.Description className="dialog-text">{switchFrom ? t('addonsPage.github.switchText') : t('addonsPage.github.text')}</Dialog.Description>
      {switchFrom?.localGitRef && <p className="muted">{t('addonsPage.github.currentBranch', { branch: switchFrom.localGitRef })}</p>}
      <label className="field">
        <span>{t('addonsPage.github.url')}</span>
        <input className="input" data-testid="github-url" value={url} readOnly={Boolean(switchFrom)} onChange={(e) => setUrl(e.target.value)} placeholder={EXAMPLE_REPO} />
      </label>
      {inspecting && <p className="muted">{t('addonsPage.github.loadingBranches')}</p>}
      {branches.length > 0 && (
        <label className="field">
          <span>{t('addonsPage.github.branch')}</span>
          <select className="input select" data-testid="github-branch" value={branch} onChange={(e) => {
            setBranch(e.target.value);
            setPreselected(false);
          }}>
            {branches.map((b) => <option key={b} value={b}>{b === defaultBranch ? t('addonsPage.github.defaultBranch', { branch: b }) : b}</option>)}
          </select>
          {preselected && <small className="muted">{t('addonsPage.github.preselected', { expansion: session.expansion })}</small>}
        </label>
      )}
      {inspectError && (
        <label className="field">
          <small className="form-error" data-testid="github-inspect-error">{inspectError}</small>
          <input className="input" data-testid="github-branch-text" value={branch} placeholder={t('addonsPage.github.typeBranch')} onChange={(e) => setBranch(e.target.value)} />
        </label>
      )}
      {error && <p className="form-error" data-testid="github-error">{error}</p>}
      <footer className="dialog-footer dialog-actions">
        <button type="button" className="button button-ghost" disabled={busy} onClick={props.onClose}>{t('common.cancel')}</button>
        <button type="button" className="button" data-testid="github-install" disabled={busy || inspecting} onClick={() => void install()}>
          {busy ? t('addonsPage.installing') : t('addonsPage.install')}
        </button>
      </footer>
    </DialogFrame>
  );
}
