// The page-wide facade: built once at start-up (a second build is a no-op) and then shared
// by every page. Code that runs before it is ready awaits `whenNativeReady()`.
import { installConsoleForwarding } from '../services/consoleForwarding';
import { installFetchRouting } from '../services/fetchRouting';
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

const invoke: Invoke = (name, args) => transportInvoke(name as CommandName, args as Record<string, unknown>);

function userAgentHint(): string {
  return typeof navigator === 'undefined' ? '' : `${navigator.userAgent} ${navigator.platform}`;
}

async function build(): Promise<NativeFacade> {
  startTransport();
  installFetchRouting(window, (args) => facadeInstance().call('http_request', args));
  const native = facadeInstance();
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
  installConsoleForwarding(console, native.sendDevLog);
  return native;
}

function facadeInstance(): NativeFacade {
  facade ??= new NativeFacade(invoke, userAgentHint());
  return facade;
}

export function buildNativeFacade(): Promise<NativeFacade> {
  building ??= build();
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
