// The addon tabs of a Classic server: My Addons (the tracked CurseForge addons) and Browse
// Addons (CurseForge's catalogue for the expansion).
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useStore } from 'zustand';
import { FolderPermissionDialog, PermissionErrorDialog } from '@/components/PermissionDialogs';
import { Spinner } from '@/components/Spinner';
import type { ServerTabProps } from '@/lib/serverTabs';
import { BrowseClassic } from './BrowseClassic';
import type { ClassicPlace } from './classicEngine';
import { classicProviders, gameDirOf, permissionStore, type ClassicProviders } from './classicPage';
import { classicExpansion } from './expansions';
import { InstalledClassic } from './InstalledClassic';
import './curseforge.css';

function supported(expansion: string): boolean {
  try {
    return classicExpansion(expansion) !== null;
  } catch {
    return false;
  }
}

export function ClassicTabContent({ tab, expansion, gamePath, serverId, serverName, searchQuery }: ServerTabProps) {
  const { t } = useTranslation();
  const [providers, setProviders] = useState<ClassicProviders | null>(null);
  useEffect(() => {
    let current = true;
    void classicProviders().then((p) => current && setProviders(p));
    return () => {
      current = false;
    };
  }, []);
  const gameDir = gamePath ? gameDirOf(gamePath) : '';
  const permissions = permissionStore(gameDir);
  const { folderProblem, permissionError } = useStore(permissions);
  const place = useMemo<ClassicPlace>(
    () => ({ gameDir, expansion, serverName, onPermissionError: () => permissions.setState({ permissionError: true }) }),
    [gameDir, expansion, serverName, permissions],
  );
  const readyToCheck = Boolean(providers && gameDir && supported(expansion));
  useEffect(() => {
    // Opening the page tests the AddOns folder: a protected one gets the dialog that can fix it.
    if (!readyToCheck || !providers) return;
    let current = true;
    void providers.addonsFolderProblem(gameDir).then(
      (problem) => {
        if (!current) return;
        if (problem === null) permissions.setState({ folderDismissed: false });
        else if (!permissions.getState().folderDismissed) permissions.setState({ folderProblem: problem });
      },
      (error: unknown) => console.warn('[Classic] AddOns write test failed:', error),
    );
    return () => {
      current = false;
    };
  }, [readyToCheck, providers, gameDir, permissions]);

  if (!supported(expansion)) {
    return (
      <div className="empty-state" data-testid="classic-unsupported">
        <i className="bi bi-exclamation-circle" aria-hidden="true" />
        <p>{t('classic.unsupported', { expansion })}</p>
      </div>
    );
  }
  if (!place.gameDir) {
    return (
      <div className="empty-state" data-testid="classic-no-dir">
        <p>{t('toasts.gameDirectoryNotConfigured')}</p>
      </div>
    );
  }
  if (!providers) return <div className="spinner-wrap"><Spinner /></div>;
  return (
    <>
      {tab === 'browseAddons' ? (
        <BrowseClassic providers={providers} place={place} searchQuery={searchQuery} />
      ) : (
        <InstalledClassic providers={providers} place={place} serverId={serverId} searchQuery={searchQuery} />
      )}
      {folderProblem && <FolderPermissionDialog gameDir={gameDir} error={folderProblem} onClose={() => permissions.setState({ folderProblem: null, folderDismissed: true })} />}
      {permissionError && <PermissionErrorDialog onClose={() => permissions.setState({ permissionError: false })} />}
    </>
  );
}
