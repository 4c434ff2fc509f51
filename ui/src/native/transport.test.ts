import { describe, expect, it } from 'vitest';
import { createGtkChannel, createServeChannel, settle, type PageEndpoint } from './transport';

function gtkHarness() {
  const host: { __brimvale?: PageEndpoint } = {};
  const posted: Record<string, unknown>[] = [];
  const events: [string, unknown][] = [];
  const channel = createGtkChannel(
    host,
    (text) => posted.push(JSON.parse(text) as Record<string, unknown>),
    (name, payload) => events.push([name, payload]),
  );
  return { host, posted, events, channel, endpoint: host.__brimvale as PageEndpoint };
}

describe('gtk channel', () => {
  it('announces readiness before any call', () => {
    const { posted } = gtkHarness();
    expect(posted).toEqual([{ kind: 'ready' }]);
  });

  it('matches replies to calls by id, in any order', async () => {
    const { posted, channel, endpoint } = gtkHarness();
    const first = channel.call({ kind: 'invoke', name: 'get_app_info', args: {} });
    const second = channel.call({ kind: 'window', op: 'isMaximized' });
    expect(posted.slice(1)).toEqual([
      { kind: 'invoke', name: 'get_app_info', args: {}, id: 1 },
      { kind: 'window', op: 'isMaximized', id: 2 },
    ]);
    endpoint.onReply(2, '{"result":true}');
    endpoint.onReply(1, '{"result":{"name":"Brimvale"}}');
    endpoint.onReply(1, '{"result":"late duplicate"}');
    await expect(second).resolves.toEqual({ result: true });
    await expect(first).resolves.toEqual({ result: { name: 'Brimvale' } });
  });

  it('passes events on and drops unreadable payloads', () => {
    const { events, endpoint } = gtkHarness();
    endpoint.onEvent('update-progress', '{"percent":5}');
    endpoint.onEvent('update-progress', '{broken');
    expect(events).toEqual([['update-progress', { percent: 5 }]]);
  });

  it('turns an unreadable reply into a rejection instead of leaving the call open', async () => {
    const { channel, endpoint } = gtkHarness();
    const call = channel.call({ kind: 'invoke', name: 'x', args: {} });
    endpoint.onReply(1, 'not json');
    await expect(call.then(settle)).rejects.toBe('The core sent an unreadable reply.');
  });
});

describe('settle', () => {
  it('resolves results and rejects command errors and refusals as they came', async () => {
    await expect(settle({ result: null })).resolves.toBeNull();
    await expect(settle({ error: { code: 'INVALID_COLOR', message: 'm' } })).rejects.toEqual({
      code: 'INVALID_COLOR',
      message: 'm',
    });
    await expect(settle({ rejected: 'command nope not found' })).rejects.toBe('command nope not found');
  });
});

describe('serve channel', () => {
  it('posts invocations and window operations to their endpoints', async () => {
    const requests: [string, string][] = [];
    const fakeFetch = (async (url: string, init?: RequestInit) => {
      requests.push([url, String(init?.body)]);
      return new Response('{"result":null}', { status: 200 });
    }) as typeof fetch;
    const channel = createServeChannel(fakeFetch, () => {}, false);
    await channel.call({ kind: 'invoke', name: 'open_path', args: { path: '/tmp' } });
    await channel.call({ kind: 'window', op: 'startResize', edge: 'SouthEast' });
    expect(requests).toEqual([
      ['/api/invoke', '{"name":"open_path","args":{"path":"/tmp"}}'],
      ['/api/window', '{"op":"startResize","edge":"SouthEast"}'],
    ]);
  });

  it('reports a refused request as a rejection', async () => {
    const fakeFetch = (async () => new Response('forbidden', { status: 403 })) as unknown as typeof fetch;
    const channel = createServeChannel(fakeFetch, () => {}, false);
    const reply = await channel.call({ kind: 'invoke', name: 'get_app_info', args: {} });
    expect(reply).toEqual({ rejected: 'The core refused the request (HTTP 403).' });
  });
});
