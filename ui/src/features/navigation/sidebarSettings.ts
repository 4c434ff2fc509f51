// How the side navigation behaves: compact (icons only), auto-hide (collapsed until the
// pointer is over it) and the speed of its width animation. Written by the settings page.
import { useEffect, useState } from 'react';
import { STORAGE_KEYS } from '@/lib/config';

export type AnimationSpeed = 'slow' | 'default' | 'none';

export interface SidebarSettings {
  compactMode: boolean;
  autoHide: boolean;
  animationSpeed: AnimationSpeed;
  showPinnedServers: boolean;
  showServerLogos: boolean;
}

export const DEFAULT_SIDEBAR_SETTINGS: SidebarSettings = {
  compactMode: true,
  autoHide: false,
  animationSpeed: 'default',
  showPinnedServers: true,
  showServerLogos: true,
};

export const SIDEBAR_EXPANDED_PX = 250;
export const SIDEBAR_COLLAPSED_PX = 65;

const SPEEDS: Record<AnimationSpeed, string> = { default: '0.3s', slow: '0.6s', none: '0s' };

export function transitionDuration(speed: AnimationSpeed): string {
  return SPEEDS[speed] ?? SPEEDS.default;
}

export function parseSidebarSettings(raw: unknown): SidebarSettings {
  let value = raw;
  if (typeof value === 'string') {
    try {
      value = JSON.parse(value);
    } catch {
      value = null;
    }
  }
  const record = value && typeof value === 'object' ? (value as Partial<Record<keyof SidebarSettings, unknown>>) : {};
  const flag = (key: 'compactMode' | 'autoHide' | 'showPinnedServers' | 'showServerLogos') =>
    typeof record[key] === 'boolean' ? (record[key] as boolean) : DEFAULT_SIDEBAR_SETTINGS[key];
  const speed = record.animationSpeed;
  return {
    compactMode: flag('compactMode'),
    autoHide: flag('autoHide'),
    animationSpeed: speed === 'slow' || speed === 'none' || speed === 'default' ? speed : 'default',
    showPinnedServers: flag('showPinnedServers'),
    showServerLogos: flag('showServerLogos'),
  };
}

function stored(): SidebarSettings {
  try {
    return parseSidebarSettings(localStorage.getItem(STORAGE_KEYS.sidebarSettings));
  } catch {
    return { ...DEFAULT_SIDEBAR_SETTINGS };
  }
}

/** The settings, following "sidebarSettingsChanged" (its detail, else the stored value). */
export function useSidebarSettings(): SidebarSettings {
  const [settings, setSettings] = useState(stored);
  useEffect(() => {
    const changed = (event: Event) => {
      const detail = (event as CustomEvent).detail as unknown;
      setSettings(detail && typeof detail === 'object' ? parseSidebarSettings({ ...stored(), ...detail }) : stored());
    };
    window.addEventListener('sidebarSettingsChanged', changed);
    return () => window.removeEventListener('sidebarSettingsChanged', changed);
  }, []);
  return settings;
}

/** Collapsed in compact mode, or with auto-hide while the pointer is elsewhere. */
export function isCollapsed(settings: SidebarSettings, hovered: boolean): boolean {
  return settings.compactMode || (settings.autoHide && !hovered);
}
