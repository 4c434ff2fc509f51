import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import type { HttpAnswer, HttpRequestArgs } from '@/native/commands';
import { installFetchRouting } from './fetchRouting';
import { isRoutedUrl, routedHostRules, setWebServiceAddress } from './remoteDomains';

// The same table the core's host-policy test reads, so the two cannot drift apart.
const hostTable = JSON.parse(
  readFileSync(fileURLToPath(new URL('../../../tests/fixtures/routed-hosts.json', import.meta.url)), 'utf8'),
) as { cases: [string, boolean][] };

describe('which requests go through the core', () => {
  it.each(hostTable.cases)('https://%s/ -> %s', (host, routed) => {
    expect(isRoutedUrl(`https://${host}/x`)).toBe(routed);
  });

  it.each([
    ['http://brimvale.app/', false],
    ['/api/invoke', false],
    ['not a url', false],
    ['https://media.forgecdn.net/files/1/2/a.zip', true],
  ])('%s -> %s', (url, routed) => {
    expect(isRoutedUrl(url)).toBe(routed);
  });

  it('follows the web-service address the core reports', () => {
    setWebServiceAddress('https://web.brimvale.localhost:8443/');
    expect(routedHostRules()[0]).toEqual({ host: 'web.brimvale.localhost', match: 'domainAndSubdomains' });
    expect(isRoutedUrl('https://web.brimvale.localhost:8443/wp-json/wp/v2/')).toBe(true);
    expect(isRoutedUrl('https://brimvale.app/')).toBe(false);
    setWebServiceAddress('https://brimvale.app');
  });
});

describe('the wrapped fetch', () => {
  function wrapped(answer: HttpAnswer) {
    const sent: HttpRequestArgs[] = [];
    const direct: string[] = [];
    const host = {
      fetch: (async (input: RequestInfo | URL) => {
        direct.push(String(input));
        return new Response('direct');
      }) as typeof fetch,
    };
    installFetchRouting(host, async (args) => {
      sent.push(args);
      return answer;
    });
    return { host, sent, direct };
  }

  it('rebuilds the core answer as a fetch response', async () => {
    const { host, sent, direct } = wrapped({
      status: 201,
      statusText: 'Created',
      headers: { 'content-type': 'application/json', 'x-wp-total': '3' },
      body: Buffer.from('{"ok":true}').toString('base64'),
      encoding: 'base64',
    });
    const response = await host.fetch('https://api.github.com/repos/o/r', {
      method: 'POST',
      headers: { 'X-Test': '1' },
      body: 'payload',
    });
    expect(direct).toEqual([]);
    expect(sent[0]).toMatchObject({
      url: 'https://api.github.com/repos/o/r',
      method: 'POST',
      headers: { 'x-test': '1' },
      body: Buffer.from('payload').toString('base64'),
      bodyEncoding: 'base64',
      timeoutMs: 60000,
    });
    expect(response.status).toBe(201);
    expect(response.statusText).toBe('Created');
    expect(response.headers.get('x-wp-total')).toBe('3');
    expect(await response.json()).toEqual({ ok: true });
  });

  it('sends no body for GET and answers 204 without one', async () => {
    const { host, sent } = wrapped({ status: 204, statusText: 'No Content', headers: {}, body: '', encoding: 'utf8' });
    const response = await host.fetch('https://github.com/x');
    expect(sent[0]?.body).toBeUndefined();
    expect(response.status).toBe(204);
  });

  it('leaves other requests alone and installs once', async () => {
    const { host, sent, direct } = wrapped({ status: 200, statusText: 'OK', headers: {}, body: '', encoding: 'utf8' });
    installFetchRouting(host, async () => {
      throw new Error('second wrapper');
    });
    await host.fetch('/api/invoke');
    await host.fetch('https://example.com/x');
    await host.fetch('http://github.com/x');
    expect(direct).toEqual(['/api/invoke', 'https://example.com/x', 'http://github.com/x']);
    expect(sent).toEqual([]);
  });
});
