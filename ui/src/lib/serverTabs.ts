// The addon tabs of the server page. The server page owns the tabs; what a tab shows comes
// from the area that registers for it at start-up (the addons areas), so the server page
// never imports them. A tab nobody registered for shows the server page's placeholder.
import type { ComponentType } from 'react';

export type ServerTabId = 'myAddons' | 'browseAddons' | 'discover';

export interface ServerTabProps {
  tab: ServerTabId;
  /** s_version: the expansion key, with "-classic" for Classic clients. */
  expansion: string;
  /** The executable, used as the game path. */
  gamePath: string;
  serverId: string;
  serverName: string;
  /** The text of the global addon search box, once typed. */
  searchQuery: string;
}

export type ServerTabContent = ComponentType<ServerTabProps>;

const registry = new Map<'default' | 'classic', ServerTabContent>();

/** Registers the content of the addon tabs for Default or Classic clients. */
export function registerServerTabContent(kind: 'default' | 'classic', content: ServerTabContent): void {
  registry.set(kind, content);
}

export function serverTabContent(kind: 'default' | 'classic'): ServerTabContent | null {
  return registry.get(kind) ?? null;
}
