import { useCallback, useEffect, useRef, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useNavigate } from 'react-router';
import { useStore } from 'zustand';
import { assetUrl } from '@/components/assets';
import { ConfirmDialog } from '@/components/ConfirmDialog';
import { Spinner } from '@/components/Spinner';
import { showToastMessage } from '@/components/toasts/toastStore';
import { moveItem, useDragReorder } from '@/components/useDragReorder';
import { readPinned, reconcilePinned, writePinned, type PinnedServer } from '@/lib/session/pinnedServers';
import { session } from '@/lib/session/currentUser';
import { isGuestUser, serverRouteId, type ServerEntry } from '@/lib/session/userServers';
import { expansionLabel, isClassic } from './expansions';
import { ServerDialog, SERVERS_CHANGED_EVENT, openAddServer } from './ServerDialog';
import { DEFAULT_IMAGE, PINNED_EVENT, isPinned, loadServers, remapPinned, removeServer, saveOrder, togglePin, withOrder } from './serverStore';
import './servers.css';

interface MenuState {
  index: number;
  x: number;
  y: number;
}

const MENU_MARGIN = 10;

/** The menu's corner kept at least 10 pixels inside the window. */
function keepInside(x: number, y: number, width: number, height: number): { left: number; top: number } {
  return {
    left: Math.max(MENU_MARGIN, Math.min(x, window.innerWidth - width - MENU_MARGIN)),
    top: Math.max(MENU_MARGIN, Math.min(y, window.innerHeight - height - MENU_MARGIN)),
  };
}

function RowMenu({ menu, pinned, onClose, onPin, onEdit, onDelete }: {
  menu: MenuState;
  pinned: boolean;
  onClose: () => void;
  onPin: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const { t } = useTranslation();
  const ref = useRef<HTMLDivElement>(null);
  const [place, setPlace] = useState({ left: menu.x, top: menu.y });

  useEffect(() => {
    const el = ref.current;
    if (el) setPlace(keepInside(menu.x, menu.y, el.offsetWidth, el.offsetHeight));
  }, [menu]);

  useEffect(() => {
    const onDown = (event: PointerEvent) => {
      if (event.button === 2 || ref.current?.contains(event.target as Node)) return;
      onClose();
    };
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && onClose();
    window.addEventListener('pointerdown', onDown, true);
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', onClose, true);
    return () => {
      window.removeEventListener('pointerdown', onDown, true);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', onClose, true);
    };
  }, [onClose]);

  const item = (label: string, icon: string, run: () => void, testId: string, danger = false) => (
    <button type="button" role="menuitem" className={`menu-item${danger ? ' danger' : ''}`} data-testid={testId}
      onClick={() => {
        onClose();
        run();
      }}>
      <i className={`bi ${icon}`} aria-hidden="true" /> {label}
    </button>
  );

  return (
    <div ref={ref} className="context-menu" role="menu" data-testid="server-menu" style={place}>
      {item(pinned ? t('servers.menu.unpin') : t('servers.menu.pin'), pinned ? 'bi-pin-angle-fill' : 'bi-pin-angle', onPin, 'menu-pin')}
      {item(t('servers.menu.edit'), 'bi-pencil', onEdit, 'menu-edit')}
      {item(t('servers.menu.delete'), 'bi-trash', onDelete, 'menu-delete', true)}
    </div>
  );
}

// The servers page: the user's servers in their order, to open, reorder, pin, edit or delete.
export function ServersPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useStore(session, (state) => state.user);
  const guest = isGuestUser(user);
  const [servers, setServers] = useState<ServerEntry[] | null>(null);
  const [pinned, setPinned] = useState<PinnedServer[]>(() => readPinned(localStorage, guest));
  const [menu, setMenu] = useState<MenuState | null>(null);
  const [deleting, setDeleting] = useState<ServerEntry | null>(null);
  const [editing, setEditing] = useState<ServerEntry | null>(null);

  const reload = useCallback(async () => {
    if (!user) return;
    let list: ServerEntry[];
    try {
      list = await loadServers(user);
    } catch (error) {
      console.error('[Servers] Could not load the servers:', error);
      list = [];
    }
    setServers(list);
    const next = reconcilePinned(readPinned(localStorage, guest), list);
    writePinned(localStorage, guest, next);
    setPinned(next);
  }, [user, guest]);

  useEffect(() => {
    void reload();
    const onChange = () => void reload();
    const onPins = () => setPinned(readPinned(localStorage, guest));
    window.addEventListener(SERVERS_CHANGED_EVENT, onChange);
    window.addEventListener(PINNED_EVENT, onPins);
    return () => {
      window.removeEventListener(SERVERS_CHANGED_EVENT, onChange);
      window.removeEventListener(PINNED_EVENT, onPins);
    };
  }, [reload, guest]);

  const count = servers?.length ?? 0;
  const { drag, itemProps, consumeDragClick } = useDragReorder(count, (from, to) => {
    if (!servers || !user) return;
    const before = servers;
    const order = moveItem(before.map((_, i) => i), from, to);
    const moved = withOrder(moveItem(before, from, to));
    setServers(moved);
    const pins = remapPinned(readPinned(localStorage, guest), order, moved);
    saveOrder(user, moved)
      .then(() => {
        writePinned(localStorage, guest, pins);
        setPinned(pins);
        window.dispatchEvent(new CustomEvent(PINNED_EVENT));
      })
      .catch((error: unknown) => {
        console.error('[Servers] Could not save the order:', error);
        setServers(before);
        showToastMessage(t('servers.errors.generic'), 'error');
      });
  });

  const open = (server: ServerEntry, index: number) => {
    if (consumeDragClick()) return;
    navigate(`/server/${encodeURIComponent(serverRouteId(server, index))}`);
  };

  const pin = (index: number) => {
    const server = servers?.[index];
    if (!server) return;
    const outcome = togglePin(guest, server, index);
    if (outcome === 'limit') showToastMessage(t('servers.pin.limit'), 'warning');
    else showToastMessage(t(outcome === 'pinned' ? 'servers.pin.pinned' : 'servers.pin.unpinned'), 'success');
    setPinned(readPinned(localStorage, guest));
  };

  const confirmDelete = async () => {
    const target = deleting;
    setDeleting(null);
    if (!target || !user) return;
    const outcome = await removeServer(user, target);
    const messages = {
      deleted: ['servers.delete.done', 'success'],
      noId: ['servers.delete.noId', 'error'],
      refused: ['servers.delete.refused', 'error'],
      noToken: ['servers.delete.signInAgain', 'error'],
      failed: ['servers.errors.generic', 'error'],
    } as const;
    const [key, type] = messages[outcome];
    showToastMessage(t(key), type);
    if (outcome === 'deleted') void reload();
  };

  const floating = drag ? servers?.[drag.from] : undefined;

  return (
    <main className="page servers-page" data-testid="page-servers">
      <header className="page-header servers-header">
        <div>
          <h1 className="page-title">
            <i className="bi bi-hdd-stack" aria-hidden="true" /> {t('servers.title')}
          </h1>
          <p className="page-subtitle">{t('servers.subtitle')}</p>
        </div>
        <button type="button" className="button" data-testid="add-server" onClick={openAddServer}>
          <i className="bi bi-plus-lg" aria-hidden="true" /> {t('servers.add.title')}
        </button>
      </header>

      {servers === null ? (
        <Spinner />
      ) : servers.length === 0 ? (
        <div className="empty-state servers-empty" data-testid="servers-empty">
          <i className="bi bi-hdd-network" aria-hidden="true" />
          <p className="servers-empty-title">{t('servers.empty.title')}</p>
          <p>{t('servers.empty.hint')}</p>
        </div>
      ) : (
        <ul className="server-list" data-testid="server-list">
          {servers.map((server, index) => {
            const name = server.s_name || t('servers.unnamed');
            const classic = isClassic(server.s_version);
            const label = expansionLabel(server.s_version) ?? t('servers.unknownExpansion');
            const isPin = isPinned(pinned, server, index);
            return (
              <li key={`${serverRouteId(server, index)}-${index}`} {...itemProps(index)}>
                <button
                  type="button"
                  className="server-row"
                  data-testid="server-row"
                  data-server-id={serverRouteId(server, index)}
                  onClick={() => open(server, index)}
                  onContextMenu={(event) => {
                    event.preventDefault();
                    setMenu({ index, x: event.clientX, y: event.clientY });
                  }}
                >
                  <img className="server-logo" src={assetUrl(server.s_image || DEFAULT_IMAGE)} alt="" draggable={false}
                    onError={(e) => {
                      e.currentTarget.src = assetUrl(DEFAULT_IMAGE);
                    }} />
                  <span className="server-row-text">
                    <span className="server-name" data-testid="server-name">{name}</span>
                    <span className="server-meta">
                      <span className={`badge client-badge${classic ? ' classic' : ''}`}>{classic ? t('servers.client.classicBadge') : t('servers.client.defaultBadge')}</span>
                      <span className="muted">{label}</span>
                    </span>
                  </span>
                  {isPin && <i className="bi bi-pin-angle-fill server-pin" data-testid="server-pinned" aria-label={t('servers.pin.mark')} />}
                  <i className="bi bi-chevron-right server-go" aria-hidden="true" />
                </button>
              </li>
            );
          })}
        </ul>
      )}

      {drag && floating && (
        <div className="server-row server-floating" style={{ top: drag.top, left: drag.left, width: drag.width, height: drag.height }} aria-hidden="true">
          <img className="server-logo" src={assetUrl(floating.s_image || DEFAULT_IMAGE)} alt="" />
          <span className="server-name">{floating.s_name || t('servers.unnamed')}</span>
        </div>
      )}

      {menu && servers?.[menu.index] && (
        <RowMenu
          menu={menu}
          pinned={isPinned(pinned, servers[menu.index] as ServerEntry, menu.index)}
          onClose={() => setMenu(null)}
          onPin={() => pin(menu.index)}
          onEdit={() => setEditing(servers[menu.index] ?? null)}
          onDelete={() => setDeleting(servers[menu.index] ?? null)}
        />
      )}

      <ConfirmDialog
        open={deleting !== null}
        testId="delete-server-dialog"
        icon="bi-trash"
        danger
        title={t('servers.delete.title')}
        message={t('servers.delete.message')}
        confirmLabel={t('servers.delete.confirm')}
        cancelLabel={t('common.cancel')}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setDeleting(null)}
      />
      {editing && <ServerDialog mode="edit" server={editing} onClose={() => setEditing(null)} />}
    </main>
  );
}
