// The page-wide facade: built once at start-up (a second build is a no-op) and then shared
// by every page. Code that runs before it is ready awaits `whenNativeReady()`.
import { FORWARDED_EVENTS, type CommandName } from './commands';
import { NativeFacade, type Invoke } from './facade';
import { invoke as transportInvoke, listen, startTransport } from './transport';

let facade: NativeFacade | undefined;
let ready = false;
let building: Promise<NativeFacade> | undefined;
let markReady: (value: NativeFacade) => void = () => undefined;
const readyPromise = new Promise<NativeFacade>((resolve) => {
  markReady = resolve;
});

/** What the page's start-up hangs on the build; this layer knows nothing of the page's services. */
export interface NativeBuildHooks {
  /** Once the transport runs, before the facade's first question to the core. */
  beforeFirstCall?: (native: NativeFacade) => void;
  /** Once the facade is ready, in the same turn that releases `whenNativeReady()`, before its waiters run. */
  onReady?: (native: NativeFacade) => void;
}

const invoke: Invoke = (name, args) => transportInvoke(name as CommandName, args as Record<string, unknown>);

function userAgentHint(): string {
  return typeof navigator === 'undefined' ? '' : `${navigator.userAgent} ${navigator.platform}`;
}

async function build(hooks: NativeBuildHooks): Promise<NativeFacade> {
  startTransport();
  const native = facadeInstance();
  hooks.beforeFirstCall?.(native);
  try {
    native.setUserDataPath(await native.call('get_user_data_path', {}));
  } catch (error) {
    console.error('[Brimvale] Could not resolve user data path:', error);
  }
  try {
    native.setAppInfo(await native.call('get_app_info', {}));
  } catch (error) {
    console.error('[Brimvale] Could not resolve platform:', error);
  }
  try {
    for (const name of FORWARDED_EVENTS) listen(name, (payload) => native.bus.emit(name, payload));
  } catch (error) {
    console.error('[Brimvale] Could not bind native events:', error);
  }
  ready = true;
  markReady(native);
  hooks.onReady?.(native);
  return native;
}

function facadeInstance(): NativeFacade {
  facade ??= new NativeFacade(invoke, userAgentHint());
  return facade;
}

/** Builds the facade once; the hooks of a later call are not run. */
export function buildNativeFacade(hooks: NativeBuildHooks = {}): Promise<NativeFacade> {
  building ??= build(hooks);
  return building;
}

export function isNativeReady(): boolean {
  return ready;
}

export function whenNativeReady(): Promise<NativeFacade> {
  return readyPromise;
}

/** The facade once it is ready; throws before that. */
export function getNative(): NativeFacade {
  if (!ready || !facade) throw new Error('Native bridge is not ready.');
  return facade;
}
