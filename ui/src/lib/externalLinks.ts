// Outside addresses never open inside the window: links and new-window requests to them go
// to the system browser instead. Also keeps the browser's own context menu and developer
// tools out of the application.
import { whenNativeReady } from '@/native/native';

/** How long after a pointer press or click a new-window request counts as the user's. */
export const GESTURE_WINDOW_MS = 1000;

const LOCAL_PREFIXES = ['#', '/', '?', './', '../'];
const INSTALLED = Symbol.for('brimvale.externalLinkGuard');

export function isLocalUrl(raw: string | null | undefined, pageOrigin: string): boolean {
  const url = (raw ?? '').trim();
  if (url === '' || LOCAL_PREFIXES.some((prefix) => url.startsWith(prefix))) return true;
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return true;
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return true;
  if (parsed.origin === pageOrigin) return true;
  const host = parsed.hostname.toLowerCase();
  return host === 'localhost' || host === '127.0.0.1' || host.endsWith('.localhost');
}

/** Opens a URL in the system browser; false when that failed. */
export async function openExternal(url: string): Promise<boolean> {
  const trimmed = (url ?? '').trim();
  if (trimmed === '') return false;
  try {
    const result = await (await whenNativeReady()).openExternalUrl(trimmed);
    if (result.success === false) {
      console.error('Failed to open external URL:', result.error);
      return false;
    }
    return true;
  } catch (error) {
    console.error('Failed to open external URL:', error);
    return false;
  }
}

/** What `window.open()` of a blank page gives back: navigating it opens the system browser. */
export function substituteWindow(open: (url: string) => void) {
  const location = {
    get href() {
      return 'about:blank';
    },
    set href(url: string) {
      open(String(url));
    },
    assign: (url: string | URL) => open(String(url)),
    replace: (url: string | URL) => open(String(url)),
  };
  return {
    location,
    closed: false,
    opener: null,
    close: () => undefined,
    focus: () => undefined,
    blur: () => undefined,
    postMessage: () => undefined,
  };
}

const DEV_TOOL_KEYS = new Set(['i', 'j', 'c']);

export function isDevToolsShortcut(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'shiftKey'>): boolean {
  if (event.key === 'F12') return true;
  return event.ctrlKey && event.shiftKey && DEV_TOOL_KEYS.has(event.key.toLowerCase());
}

export interface GuardOptions {
  open?: (url: string) => void;
  now?: () => number;
}

export function installExternalLinkGuard(win: Window, options: GuardOptions = {}): void {
  const marked = win as Window & { [INSTALLED]?: boolean };
  if (marked[INSTALLED]) return;
  marked[INSTALLED] = true;
  const open = options.open ?? ((url: string) => void openExternal(url));
  const now = options.now ?? (() => Date.now());
  const doc = win.document;
  let lastGesture = Number.NEGATIVE_INFINITY;
  const noteGesture = () => {
    lastGesture = now();
  };

  const onLinkClick = (event: MouseEvent) => {
    if (event.type === 'click') noteGesture();
    if (event.type === 'auxclick' && event.button !== 1) return;
    const anchor = (event.target as Element | null)?.closest?.('a[href]') as HTMLAnchorElement | null;
    if (!anchor || isLocalUrl(anchor.getAttribute('href'), win.location.origin)) return;
    event.preventDefault();
    event.stopPropagation();
    open(anchor.href);
  };

  doc.addEventListener('pointerdown', noteGesture, true);
  doc.addEventListener('click', onLinkClick, true);
  doc.addEventListener('auxclick', onLinkClick, true);
  doc.addEventListener('contextmenu', (event) => event.preventDefault(), true);
  doc.addEventListener(
    'keydown',
    (event) => {
      if (!isDevToolsShortcut(event)) return;
      event.preventDefault();
      event.stopPropagation();
    },
    true,
  );

  const originalOpen = win.open.bind(win);
  win.open = ((url?: string | URL, target?: string, features?: string) => {
    const text = url === undefined || url === null ? '' : String(url).trim();
    if (text === '' || text === 'about:blank') return substituteWindow(open) as unknown as Window;
    if (isLocalUrl(text, win.location.origin)) return originalOpen(url, target, features);
    if (now() - lastGesture < GESTURE_WINDOW_MS) open(text);
    return null;
  }) as typeof win.open;
}
