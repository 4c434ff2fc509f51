// The page's only way to the native core. The transport is picked once at start-up: inside
// the desktop window the shell marks the page (`__brimvaleHost === "gtk"`) and messages go
// through its script message handler; anywhere else the page talks HTTP to the loopback
// server of browser mode. Nothing outside this file knows which one is in use.

export type ResizeEdge =
  | 'North'
  | 'South'
  | 'East'
  | 'West'
  | 'NorthEast'
  | 'NorthWest'
  | 'SouthEast'
  | 'SouthWest';

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

/** Window operations for the interface's own title bar. No-ops outside the window. */
export interface WindowControls {
  minimize(): Promise<void>;
  toggleMaximize(): Promise<void>;
  isMaximized(): Promise<boolean>;
  close(): Promise<void>;
  startDrag(): Promise<void>;
  startResize(edge: ResizeEdge): Promise<void>;
}

/** How one call settled, as both transports carry it. */
export type ReplyEnvelope = { result: unknown } | { error: unknown } | { rejected: string };

/** A message from the page to the core, without its id. */
export type OutgoingCall =
  | { kind: 'invoke'; name: string; args: Record<string, unknown> }
  | { kind: 'window'; op: string; edge?: ResizeEdge };

export interface Channel {
  readonly kind: 'gtk' | 'serve';
  call(message: OutgoingCall): Promise<ReplyEnvelope>;
}

type EventSink = (name: string, payload: unknown) => void;

/** The functions the desktop shell calls to push replies and events into the page. */
export interface PageEndpoint {
  onReply(id: number, json: string): void;
  onEvent(name: string, json: string): void;
}

declare global {
  interface Window {
    __brimvale?: PageEndpoint;
    __brimvaleHost?: string;
  }
}

/** Gtk: posts JSON text to the shell; the shell answers through `__brimvale`. */
export function createGtkChannel(
  host: { __brimvale?: PageEndpoint },
  post: (text: string) => void,
  onEvent: EventSink,
): Channel {
  const pending = new Map<number, (reply: ReplyEnvelope) => void>();
  let nextId = 1;
  host.__brimvale = {
    onReply(id, json) {
      const settle = pending.get(id);
      if (!settle) return;
      pending.delete(id);
      settle(parseEnvelope(json));
    },
    onEvent(name, json) {
      let payload: unknown = null;
      try {
        payload = JSON.parse(json);
      } catch {
        return;
      }
      onEvent(name, payload);
    },
  };
  // From here on the shell may deliver the events it held back while the page loaded.
  post(JSON.stringify({ kind: 'ready' }));
  return {
    kind: 'gtk',
    call(message) {
      const id = nextId++;
      return new Promise<ReplyEnvelope>((resolve) => {
        pending.set(id, resolve);
        post(JSON.stringify({ ...message, id }));
      });
    },
  };
}

/** Whether the program behind the page answers (browser mode can lose it; the window cannot). */
export type CoreLink = 'up' | 'down';
type LinkSink = (state: CoreLink) => void;

/** Browser mode: same-origin HTTP; the session cookie set with the printed URL is the key. */
export function createServeChannel(
  fetchFn: typeof fetch,
  onEvent: EventSink,
  pollEvents = true,
  onLink: LinkSink = () => undefined,
): Channel {
  const post = async (path: string, body: unknown): Promise<ReplyEnvelope> => {
    let response: Response;
    try {
      response = await fetchFn(path, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(body),
      });
    } catch (error) {
      onLink('down');
      throw error;
    }
    // 403: the program that printed this page's address is gone (another one answers the port).
    if (response.status === 403) onLink('down');
    if (!response.ok) return { rejected: `The core refused the request (HTTP ${response.status}).` };
    return parseEnvelope(await response.text());
  };
  if (pollEvents) void pollLoop(fetchFn, onEvent, onLink);
  return {
    kind: 'serve',
    call(message) {
      if (message.kind === 'invoke') return post('/api/invoke', { name: message.name, args: message.args });
      return post('/api/window', { op: message.op, edge: message.edge });
    },
  };
}

/**
 * Long-polls the core's events. The poll is also how the page notices that the program has
 * gone: a poll that cannot connect (or is refused) marks the link down, the next answered
 * one marks it up again.
 */
async function pollLoop(fetchFn: typeof fetch, onEvent: EventSink, onLink: LinkSink): Promise<never> {
  let after = 0;
  for (;;) {
    try {
      const response = await fetchFn(`/api/events?after=${after}`);
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      const batch = (await response.json()) as { next: number; events: { name: string; payload: unknown }[] };
      onLink('up');
      for (const event of batch.events) onEvent(event.name, event.payload);
      after = batch.next;
    } catch {
      onLink('down');
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
}

function parseEnvelope(json: string): ReplyEnvelope {
  try {
    const value = JSON.parse(json) as unknown;
    if (value && typeof value === 'object' && ('result' in value || 'error' in value || 'rejected' in value)) {
      return value as ReplyEnvelope;
    }
  } catch {
    // fall through
  }
  return { rejected: 'The core sent an unreadable reply.' };
}

/** A result resolves; a command error (object) or a rejection (text) rejects. */
export function settle<T>(reply: ReplyEnvelope): Promise<T> {
  if ('result' in reply) return Promise.resolve(reply.result as T);
  if ('error' in reply) return Promise.reject(reply.error);
  return Promise.reject(reply.rejected);
}

// ---- the page-wide transport -------------------------------------------------------------

const listeners = new Map<string, Set<EventHandler>>();

function dispatchEvent(name: string, payload: unknown): void {
  for (const handler of listeners.get(name) ?? []) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`[Brimvale] event handler for ${name} failed:`, error);
    }
  }
}

let channel: Channel | undefined;
let link: CoreLink = 'up';
const linkListeners = new Set<(state: CoreLink) => void>();

function setLink(state: CoreLink): void {
  if (state === link) return;
  link = state;
  for (const listener of [...linkListeners]) listener(state);
}

export function coreLink(): CoreLink {
  return link;
}

export function onCoreLinkChange(listener: (state: CoreLink) => void): Unlisten {
  linkListeners.add(listener);
  return () => {
    linkListeners.delete(listener);
  };
}

function current(): Channel {
  if (!channel) {
    channel =
      window.__brimvaleHost === 'gtk'
        ? createGtkChannel(
            window,
            (text) => document.dispatchEvent(new CustomEvent('brimvale:post', { detail: text })),
            dispatchEvent,
          )
        : createServeChannel(window.fetch.bind(window), dispatchEvent, true, setLink);
  }
  return channel;
}

/** Picks the transport; call once early so that events held back by the core flow in. */
export function startTransport(): 'gtk' | 'serve' {
  return current().kind;
}

export function invoke<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return current().call({ kind: 'invoke', name, args }).then((reply) => settle<T>(reply));
}

export function listen(event: string, handler: EventHandler): Unlisten {
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(handler);
  return () => {
    set.delete(handler);
  };
}

function windowCall<T>(op: string, edge?: ResizeEdge): Promise<T> {
  const message: OutgoingCall = edge ? { kind: 'window', op, edge } : { kind: 'window', op };
  return current().call(message).then((reply) => settle<T>(reply));
}

export const windowControls: WindowControls = {
  minimize: () => windowCall('minimize'),
  toggleMaximize: () => windowCall('toggleMaximize'),
  isMaximized: () => windowCall<boolean>('isMaximized'),
  close: () => windowCall('close'),
  startDrag: () => windowCall('startDrag'),
  startResize: (edge) => windowCall('startResize', edge),
};
