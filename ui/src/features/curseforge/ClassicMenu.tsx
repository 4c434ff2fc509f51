// The context menu of a Classic addon, on My Addons rows and Browse cards: the installed
// variant (reinstall, details, Change Version, updates on/off, CurseForge links, folders, delete) or,
// for an addon not installed, Install and details.
import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { showToastMessage } from '@/components/toasts/toastStore';
import type { ClassicPlace } from './classicEngine';
import { installedStore, refreshInstalled, type ClassicProviders } from './classicPage';
import { classicExpansion } from './expansions';
import type { CfAddon } from './model';
import type { InstalledClassic as Entry } from './tracking';

export interface MenuTarget {
  x: number;
  y: number;
  addon: CfAddon;
  /** The installed entry of the addon, if it is installed. */
  entry?: Entry;
}

/** Where a menu opens for a pointer event: at the pointer, kept inside the window. */
export function menuAt(event: { clientX: number; clientY: number }): { x: number; y: number } {
  return { x: Math.min(event.clientX, window.innerWidth - 240), y: Math.min(event.clientY, window.innerHeight - 320) };
}

/** The details-dialog record of an installed entry. */
export function detailsOf(entry: Entry): CfAddon {
  return { id: entry.id, name: entry.title, ...(entry.record.apiData as Partial<CfAddon>), links: entry.record.links as CfAddon['links'] };
}

function expansionOf(key: string) {
  try {
    return classicExpansion(key);
  } catch {
    return null;
  }
}

export function ClassicMenu({ target, providers, place, onClose, onDetails, onAddToGroup, onRemoveFromGroup }: {
  target: MenuTarget;
  providers: ClassicProviders;
  place: ClassicPlace;
  onClose: () => void;
  onDetails: (addon: CfAddon) => void;
  /** Offered on My Addons rows only. */
  onAddToGroup?: () => void;
  /** Offered while the list shows one folder the addon is in. */
  onRemoveFromGroup?: () => void;
}) {
  const { t } = useTranslation();
  const [sub, setSub] = useState<'versions' | 'folders' | null>(null);
  const { entry, addon } = target;
  const expansion = expansionOf(place.expansion);
  const refresh = () => refreshInstalled(providers.engine, place);
  const box = useRef<HTMLDivElement>(null);
  const [top, setTop] = useState(target.y);

  // A menu (or an opened submenu) that would run past the bottom of the window moves up.
  useLayoutEffect(() => {
    const height = box.current?.getBoundingClientRect().height ?? 0;
    setTop(Math.max(8, Math.min(target.y, window.innerHeight - height - 8)));
  }, [target.y, sub]);

  useEffect(() => {
    // Closes on any click elsewhere or any key.
    window.addEventListener('click', onClose);
    window.addEventListener('keydown', onClose);
    return () => {
      window.removeEventListener('click', onClose);
      window.removeEventListener('keydown', onClose);
    };
  }, [onClose]);

  const item = (label: string, icon: string, testId: string, run: () => unknown, danger = false) => (
    <button type="button" className={`menu-item${danger ? ' danger' : ''}`} data-testid={testId} onClick={(e) => { e.stopPropagation(); onClose(); void run(); }}>
      <i className={`bi ${icon}`} aria-hidden="true" /> {label}
    </button>
  );
  const opener = (label: string, icon: string, testId: string, which: 'versions' | 'folders') => (
    <button type="button" className="menu-item" data-testid={testId} onClick={(e) => { e.stopPropagation(); setSub(sub === which ? null : which); }}>
      <i className={`bi ${icon}`} aria-hidden="true" /> {label} <i className="bi bi-chevron-right menu-chevron" aria-hidden="true" />
    </button>
  );
  const browseFolder = async (folder: string) => {
    try {
      await providers.revealFolder(place.gameDir, folder);
    } catch (error) {
      console.warn('[Classic] Opening the folder failed:', error);
      showToastMessage(t('addonsPage.menu.openFolderFailed'), 'error');
    }
  };

  return (
    <div ref={box} className="context-menu classic-menu" style={{ left: target.x, top }} data-testid="classic-menu" onClick={(e) => e.stopPropagation()}>
      {!entry ? (
        <>
          {item(t('addonsPage.menu.install'), 'bi-download', 'classic-menu-install', async () => {
            if (await providers.engine.install(addon, place)) await refreshInstalled(providers.engine, place, { checkUpdates: false });
          })}
          {item(t('classic.actions.details'), 'bi-info-circle', 'classic-menu-details', () => onDetails(addon))}
        </>
      ) : (
        <>
          {item(t('addonsPage.menu.reinstall'), 'bi-arrow-clockwise', 'classic-menu-reinstall', async () => {
            if (await providers.engine.install(detailsOf(entry), place)) await refresh();
          })}
          {item(t('classic.actions.details'), 'bi-info-circle', 'classic-menu-details', () => onDetails(detailsOf(entry)))}
          {expansion && opener(t('classic.actions.changeVersion'), 'bi-clock-history', 'classic-menu-versions', 'versions')}
          {sub === 'versions' && expansion && (
            <div className="menu-submenu" data-testid="classic-versions">
              {expansion.versions.map((version) =>
                item(version, entry.gameVersions.length === 1 && entry.gameVersions[0] === version ? 'bi-check2' : 'bi-dot', `classic-version-${version}`, async () => {
                  await providers.engine.changeVersion(entry, version, place);
                  await refresh();
                }),
              )}
            </div>
          )}
          {item(entry.disableUpdates ? t('classic.actions.enableUpdates') : t('classic.actions.disableUpdates'), 'bi-toggle-on', 'classic-menu-toggle', async () => {
            await providers.engine.toggleUpdates(entry, place);
            await refresh();
          })}
          {item(t('classic.actions.viewOnCurseForge'), 'bi-box-arrow-up-right', 'classic-menu-view', () =>
            providers.openExternal(entry.websiteUrl || `https://www.curseforge.com/projects/${entry.id}`),
          )}
          {item(t('classic.actions.reportProblems'), 'bi-bug', 'classic-menu-report', () =>
            entry.websiteUrl ? providers.openExternal(entry.websiteUrl) : showToastMessage(t('classic.errors.noUrl'), 'warning'),
          )}
          {entry.modules.length > 1 ? (
            <>
              {opener(t('classic.actions.browseFolder'), 'bi-folder2-open', 'classic-menu-folder', 'folders')}
              {sub === 'folders' && (
                <div className="menu-submenu" data-testid="classic-folders">
                  {entry.modules.map((folder) => item(folder, 'bi-folder', `classic-folder-${folder}`, () => browseFolder(folder)))}
                </div>
              )}
            </>
          ) : (
            item(t('classic.actions.browseFolder'), 'bi-folder2-open', 'classic-menu-folder', () => browseFolder(entry.modules[0] ?? ''))
          )}
          {onAddToGroup && item(t('addonsPage.groups.addTo'), 'bi-folder-plus', 'classic-menu-add-group', onAddToGroup)}
          {onRemoveFromGroup && item(t('addonsPage.groups.removeFrom'), 'bi-folder-minus', 'classic-menu-remove-group', onRemoveFromGroup)}
          {item(t('classic.actions.delete'), 'bi-trash', 'classic-menu-delete', () => providers.engine.remove(entry, installedStore(place.gameDir).getState().entries, place, refresh), true)}
        </>
      )}
    </div>
  );
}
