// The addon tabs of a Classic server: My Addons (the tracked CurseForge addons) and Browse
// Addons (CurseForge's catalogue for the expansion).
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { Spinner } from '@/components/Spinner';
import type { ServerTabProps } from '@/lib/serverTabs';
import { BrowseClassic } from './BrowseClassic';
import type { ClassicPlace } from './classicEngine';
import { classicProviders, gameDirOf, type ClassicProviders } from './classicPage';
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

export function ClassicTabContent({ tab, expansion, gamePath, serverName, searchQuery }: ServerTabProps) {
  const { t } = useTranslation();
  const [providers, setProviders] = useState<ClassicProviders | null>(null);
  useEffect(() => {
    let current = true;
    void classicProviders().then((p) => current && setProviders(p));
    return () => {
      current = false;
    };
  }, []);
  const place = useMemo<ClassicPlace>(() => ({ gameDir: gamePath ? gameDirOf(gamePath) : '', expansion, serverName }), [gamePath, expansion, serverName]);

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
  return tab === 'browseAddons' ? (
    <BrowseClassic providers={providers} place={place} searchQuery={searchQuery} />
  ) : (
    <InstalledClassic providers={providers} place={place} searchQuery={searchQuery} />
  );
}
