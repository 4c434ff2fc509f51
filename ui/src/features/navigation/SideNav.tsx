import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { useTranslation } from 'react-i18next';
import { useLocation, useNavigate } from 'react-router';
import { assetUrl } from '@/components/assets';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Tip } from '@/components/Tip';
import type { StoredUser } from '@/native/commands';
import { isGuestUser } from '@/lib/session/userServers';
import { siteSettings, type SiteSettings } from '@/lib/webService';
import { moveItem, useDragReorder } from '@/components/useDragReorder';
import { pinnedRouteId, readPinned, reconcilePinned, writePinned, DEFAULT_LOGO, type PinnedServer } from '@/lib/session/pinnedServers';
import { loadSidebarData } from './sidebarData';
import {
  isCollapsed,
  transitionDuration,
  useSidebarSettings,
  SIDEBAR_COLLAPSED_PX,
  SIDEBAR_EXPANDED_PX,
} from './sidebarSettings';

export interface SideNavProps {
  user: StoredUser;
  /** Downloads running now (the badge). */
  activeDownloads: number;
  /** The program's own version (from the core). */
  appVersion: string;
  onOpenDownloads: () => void;
  onCreateServer: () => void;
  /** The app-update entry above Downloads; the frame supplies it (it renders nothing when idle). */
  updateEntry?: (collapsed: boolean) => ReactNode;
}

const NO_AVATAR = assetUrl('public/no-avatar.jpg');

function Entry({
  collapsed,
  label,
  icon,
  active,
  onClick,
  badge,
  testId,
}: {
  collapsed: boolean;
  label: string;
  icon: string;
  active?: boolean;
  onClick: () => void;
  badge?: ReactNode;
  testId: string;
}) {
  const button = (
    <button type="button" className={`sidenav-entry${active ? ' active' : ''}`} aria-label={label} data-testid={testId} onClick={onClick}>
      <span className="sidenav-icon">
        <i className={`bi ${icon}`} aria-hidden="true" />
        {collapsed && badge}
      </span>
      <span className="sidenav-label">{label}</span>
      {!collapsed && badge}
    </button>
  );
  return collapsed ? (
    <Tip text={label} side="right">
      {button}
    </Tip>
  ) : (
    button
  );
}

function Avatar({ src }: { src: string | null }) {
  const [loaded, setLoaded] = useState<string | null>(null);
  return (
    <span className="sidenav-avatar">
      <img src={NO_AVATAR} alt="" />
      {src && <img src={src} alt="" className={loaded === src ? 'shown' : 'loading'} onLoad={() => setLoaded(src)} />}
    </span>
  );
}

// The left column of every page: the main entries, the pinned servers, downloads and settings.
export function SideNav({ user, activeDownloads, appVersion, onOpenDownloads, onCreateServer, updateEntry }: SideNavProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { pathname } = useLocation();
  const settings = useSidebarSettings();
  const [hovered, setHovered] = useState(false);
  const collapsed = isCollapsed(settings, hovered);
  const guest = isGuestUser(user);
  const [pinned, setPinned] = useState<PinnedServer[]>(() => readPinned(localStorage, guest));
  const [avatar, setAvatar] = useState<string | null>(null);
  const [site, setSite] = useState<SiteSettings>({});
  const [unpinning, setUnpinning] = useState<PinnedServer | null>(null);

  const reload = useCallback(async () => {
    const stored = readPinned(localStorage, guest);
    setPinned(stored);
    const data = await loadSidebarData(user);
    setAvatar(data.avatar);
    if (!data.servers || data.servers.length === 0) return;
    const next = reconcilePinned(stored, data.servers);
    writePinned(localStorage, guest, next);
    setPinned(next);
  }, [user, guest]);

  useEffect(() => {
    void reload();
    const onUpdate = () => void reload();
    window.addEventListener('pinnedServersUpdated', onUpdate);
    return () => window.removeEventListener('pinnedServersUpdated', onUpdate);
  }, [reload]);

  useEffect(() => {
    siteSettings()
      .then(setSite)
      .catch((error: unknown) => console.warn('[Sidebar] Could not read the site settings:', error));
  }, []);

  const width = collapsed ? SIDEBAR_COLLAPSED_PX : SIDEBAR_EXPANDED_PX;
  useEffect(() => {
    document.documentElement.style.setProperty('--sidebar-width', `${width}px`);
    document.documentElement.style.setProperty('--sidebar-transition', transitionDuration(settings.animationSpeed));
    return () => {
      document.documentElement.style.removeProperty('--sidebar-width');
    };
  }, [width, settings.animationSpeed]);

  const storeOrder = (list: PinnedServer[]) => {
    setPinned(list);
    writePinned(localStorage, guest, list);
    window.dispatchEvent(new CustomEvent('pinnedServersUpdated'));
  };

  const { drag, itemProps, consumeDragClick } = useDragReorder(pinned.length, (from, to) => storeOrder(moveItem(pinned, from, to)));

  const openServer = (entry: PinnedServer) => {
    if (consumeDragClick()) return;
    navigate(`/server/${encodeURIComponent(pinnedRouteId(entry))}`);
  };

  const confirmUnpin = () => {
    const target = unpinning;
    setUnpinning(null);
    if (!target) return;
    storeOrder(pinned.filter((entry) => entry !== target));
  };

  const badge =
    activeDownloads > 0 ? (
      <span className="badge sidenav-badge" data-testid="downloads-badge">
        {activeDownloads}
      </span>
    ) : null;
  const siteVersion = typeof site.app_version === 'string' ? site.app_version : '';
  const displayName = guest ? t('common.guestUser') : String(user.display_name || user.username || '');
  const floating = drag ? pinned[drag.from] : undefined;

  return (
    <nav
      className={`sidenav${collapsed ? ' collapsed' : ''}`}
      data-testid="sidenav"
      data-collapsed={collapsed ? 'true' : 'false'}
      style={{ width }}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      <div className="sidenav-main">
        <Entry collapsed={collapsed} label={t('sidebarNav.servers')} icon="bi-hdd-stack" testId="nav-servers"
          active={pathname === '/servers'} onClick={() => navigate('/servers')} />
        <Entry collapsed={collapsed} label={t('sidebarNav.news')} icon="bi-newspaper" testId="nav-news"
          active={pathname === '/news'} onClick={() => navigate('/news')} />

        {settings.showPinnedServers && pinned.length > 0 && (
          <>
            <div className="sidenav-section">{collapsed ? <span className="sidenav-rule" /> : t('sidebarNav.pinned')}</div>
            <ul className="sidenav-pinned" data-testid="pinned-servers">
              {pinned.map((entry, index) => {
                const active = pathname === `/server/${encodeURIComponent(pinnedRouteId(entry))}`;
                const name = entry.name || t('sidebarNav.unnamedServer');
                const item = (
                  <button
                    type="button"
                    className={`sidenav-entry sidenav-server${active ? ' active' : ''}`}
                    aria-label={name}
                    data-testid="pinned-server"
                    onClick={() => openServer(entry)}
                    onContextMenu={(event) => {
                      event.preventDefault();
                      setUnpinning(entry);
                    }}
                  >
                    <span className="sidenav-icon">
                      {settings.showServerLogos ? (
                        <img className="sidenav-logo" src={assetUrl(entry.logo || DEFAULT_LOGO)} alt="" draggable={false}
                          onError={(e) => {
                            e.currentTarget.src = assetUrl(DEFAULT_LOGO);
                          }} />
                      ) : (
                        <i className="bi bi-hdd" aria-hidden="true" />
                      )}
                    </span>
                    <span className="sidenav-label">{name}</span>
                  </button>
                );
                return (
                  <li key={`${pinnedRouteId(entry)}-${index}`} {...itemProps(index)}>
                    {collapsed ? (
                      <Tip text={name} side="right">
                        {item}
                      </Tip>
                    ) : (
                      item
                    )}
                  </li>
                );
              })}
            </ul>
          </>
        )}

        <div className="sidenav-separator" />
        <Entry collapsed={collapsed} label={t('sidebarNav.createServer')} icon="bi-plus-square" testId="nav-create-server" onClick={onCreateServer} />
      </div>

      <div className="sidenav-bottom">
        {updateEntry?.(collapsed)}
        <Entry collapsed={collapsed} label={t('sidebarNav.downloads')} icon="bi-download" testId="nav-downloads" onClick={onOpenDownloads} badge={badge} />
        <Entry collapsed={collapsed} label={t('sidebarNav.settings')} icon="bi-gear" testId="nav-settings"
          active={pathname === '/settings'} onClick={() => navigate('/settings')} />
        <div className="sidenav-user" data-testid="sidenav-user">
          <Avatar src={guest ? null : avatar} />
          <span className="sidenav-user-text">
            <span className="sidenav-user-name">{displayName}</span>
            <span className="sidenav-version" data-testid="sidenav-version">
              {t('sidebarNav.version', { version: appVersion })}
              {siteVersion && siteVersion !== appVersion && (
                <span className="sidenav-latest"> · {t('sidebarNav.latestVersion', { version: siteVersion })}</span>
              )}
            </span>
          </span>
        </div>
      </div>

      {drag && floating && (
        <div className="sidenav-floating" style={{ top: drag.top, left: drag.left, width: drag.width, height: drag.height }} aria-hidden="true">
          <span className="sidenav-icon">
            <img className="sidenav-logo" src={assetUrl(floating.logo || DEFAULT_LOGO)} alt="" />
          </span>
          {!collapsed && <span className="sidenav-label">{floating.name || t('sidebarNav.unnamedServer')}</span>}
        </div>
      )}

      <ConfirmDialog
        open={unpinning !== null}
        testId="unpin-dialog"
        icon="bi-pin-angle"
        title={t('sidebarNav.unpinTitle')}
        message={t('sidebarNav.unpinMessage', { name: unpinning?.name || t('sidebarNav.unnamedServer') })}
        confirmLabel={t('sidebarNav.unpin')}
        cancelLabel={t('common.cancel')}
        onConfirm={confirmUnpin}
        onCancel={() => setUnpinning(null)}
      />
    </nav>
  );
}
