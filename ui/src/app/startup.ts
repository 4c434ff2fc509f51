// The page's start-up sequence. Each step's failure is logged and the next step still runs.
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { applyLanguage, startupLanguage, t } from '@/i18n/i18n';
import { STORAGE_KEYS, WINDOW_BACKGROUND } from '@/lib/config';
import { installConsoleForwarding } from '@/lib/consoleForwarding';
import { installExternalLinkGuard } from '@/lib/externalLinks';
import { installFetchRouting } from '@/lib/fetchRouting';
import { getBackendUrl } from '@/lib/webServiceBase';
import { isSetupActive } from '@/features/setup/setupRules';
import type { SetupContext } from '@/native/commands';
import type { NativeFacade } from '@/native/facade';
import { buildNativeFacade, type NativeBuildHooks } from '@/native/native';
import { Frame } from './Frame';
import { frameStore } from './frameStore';
import { removeLoadingScreen, setLoadingText } from './loadingScreen';

/** The installer's window is black behind its screens. */
const SETUP_BACKGROUND = '#000000';

// The facade knows nothing of the page's services, so start-up hangs them on its build: routed
// fetches go through the core from the moment the transport runs, and the console reaches the
// developer log once the facade is ready to carry it.
const nativeHooks: NativeBuildHooks = {
  beforeFirstCall: (native) => installFetchRouting(window, (args) => native.call('http_request', args)),
  onReady: (native) => installConsoleForwarding(console, native.sendDevLog),
};

function storedItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storeItem(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch (error) {
    console.error(`[Brimvale] Could not store ${key}:`, error);
  }
}

async function setWindowBackground(native: NativeFacade, color: string): Promise<void> {
  try {
    await native.setWindowBackground(color);
  } catch (error) {
    // A browser (browser mode) has no window to colour.
    if ((error as { code?: string }).code !== 'WINDOW_UNAVAILABLE') {
      console.error('[Brimvale] Could not set the window background:', error);
    }
  }
}

function markPlatform(native: NativeFacade): void {
  const root = document.documentElement;
  if (native.platform === 'linux') root.classList.add('is-linux');
  if (native.platform === 'windows') root.classList.add('is-windows');
  root.dataset.platform = native.platform;
  root.dataset.appVersion = native.appVersion;
  frameStore.setState({ platform: native.platform, appVersion: native.appVersion });
}

function bindTitleBar(): void {
  const container = document.getElementById('root');
  if (!container) throw new Error('the page has no #root element');
  createRoot(container).render(createElement(Frame));
}

async function forceDarkTheme(native: NativeFacade): Promise<void> {
  storeItem(STORAGE_KEYS.selectedTheme, 'dark');
  document.documentElement.style.colorScheme = 'dark';
  document.documentElement.dataset.theme = 'dark';
  await setWindowBackground(native, WINDOW_BACKGROUND);
}

async function loadLanguage(native: NativeFacade): Promise<void> {
  let fromCore: unknown = null;
  try {
    fromCore = await native.getAppLanguage();
  } catch (error) {
    console.error('[Brimvale] Could not load the language:', error);
  }
  const choice = startupLanguage(fromCore, storedItem(STORAGE_KEYS.appLanguage));
  if (choice.fromCore) storeItem(STORAGE_KEYS.appLanguage, choice.code);
  await applyLanguage(choice.code);
  setLoadingText(t('app.loadingBrimvale'));
}

/** The setup context when this is the installer run (or the page was opened at #/setup), else null. */
async function checkSetupMode(native: NativeFacade): Promise<SetupContext | null> {
  let context: SetupContext | null = null;
  try {
    context = await native.getSetupContext();
  } catch (error) {
    console.error('[Brimvale] Could not read the setup context:', error);
  }
  if (!isSetupActive(context, window.location.hash)) return null;
  return context ?? { active: false, isDev: false, installDir: '' };
}

async function showMainApplication(native: NativeFacade): Promise<void> {
  document.documentElement.classList.remove('setup-mode');
  // The installer's own address has no page in the main application.
  if (isSetupActive(null, window.location.hash)) window.history.replaceState(null, '', '#/');
  frameStore.setState({ title: 'Brimvale', phase: 'main', setup: null });
  await setWindowBackground(native, WINDOW_BACKGROUND);
}

/** The installer screens instead of the main application, until they finish. */
async function showSetup(native: NativeFacade, context: SetupContext): Promise<void> {
  document.documentElement.classList.add('setup-mode');
  frameStore.setState({
    title: 'Brimvale Installer',
    phase: 'setup',
    setup: {
      context,
      leave: () => {
        frameStore.setState({ handedOver: true });
        void showMainApplication(native);
      },
    },
  });
  removeLoadingScreen();
  await setWindowBackground(native, SETUP_BACKGROUND);
}

async function step(name: string, run: () => unknown): Promise<void> {
  try {
    await run();
  } catch (error) {
    console.error(`[Brimvale] Start-up step "${name}" failed:`, error);
  }
}

export async function startRenderer(): Promise<void> {
  try {
    const native = await buildNativeFacade(nativeHooks);
    // Before the first render, so no link can escape into the window.
    installExternalLinkGuard(window);
    await step('platform', () => markPlatform(native));
    await step('title bar', () => bindTitleBar());
    // Independent of each other: one round trip to the core instead of one each.
    let setupContext: SetupContext | null = null;
    await Promise.all([
      step('theme', () => forceDarkTheme(native)),
      step('configuration', () => getBackendUrl().catch(() => undefined)),
      step('language', () => loadLanguage(native)),
      step('setup mode', async () => {
        setupContext = await checkSetupMode(native);
      }),
      // Registered before any page shows, so the first silent pass includes Classic servers.
      step('classic addons', async () => (await import('./classicAddons')).installClassicAddons()),
    ]);
    if (setupContext) await showSetup(native, setupContext);
    else await showMainApplication(native);
    // Browser mode only: the end-to-end tests drive the addon engine through this handle.
    if (document.documentElement.dataset.transport === 'serve') {
      await step('addon test hook', async () => (await import('./addonTestHook')).installAddonTestHook(window));
    }
  } catch (error) {
    console.error('[Brimvale] Failed to start renderer:', error);
  }
}
