import axios, { AxiosError, CanceledError } from 'axios';
import { describe, expect, it } from 'vitest';
import { createHttpRequestAdapter } from '@/lib/httpRouting';
import { isCancelled, isNetworkFailure } from './networkFailure';

const answered = (status: number) =>
  new AxiosError(`Request failed with status code ${status}`, status >= 500 ? 'ERR_BAD_RESPONSE' : 'ERR_BAD_REQUEST', undefined, undefined, {
    status,
    statusText: '',
    headers: {},
    config: {} as never,
    data: null,
  });

describe('network failure classification', () => {
  it.each([
    ['503 answer', answered(503), true],
    ['502 answer', answered(502), true],
    ['504 answer', answered(504), true],
    ['404 answer', answered(404), false],
    ['401 answer', answered(401), false],
    ['500 answer', answered(500), false],
    ['the core could not connect', new AxiosError('Could not connect to server', 'ERR_NETWORK'), true],
    ['a refused connection', Object.assign(new Error('connect failed'), { code: 'ECONNREFUSED' }), true],
    ['a fetch that failed', new TypeError('Failed to fetch'), true],
    ['a transport time-out', new Error('Timeout was reached'), true],
    ['an axios time-out', new AxiosError('timeout of 5000ms exceeded', 'ECONNABORTED'), true],
    ['a "Service Unavailable" message', new Error('503 Service Unavailable'), true],
    ['a cancelled search', new CanceledError(), false],
    ['an aborted fetch', new DOMException('The operation was aborted.', 'AbortError'), false],
    ['a plain bug', new Error('x is undefined'), false],
    [
      'an address the core refuses',
      Object.assign(new AxiosError('Host is not allowed: evil.example', 'ERR_NETWORK'), { cause: { code: 'INVALID_URL' } }),
      false,
    ],
  ])('%s -> %s', (_name, error, expected) => {
    expect(isNetworkFailure(error)).toBe(expected);
  });

  it('knows a cancelled request however it was cancelled', async () => {
    const controller = new AbortController();
    // The page's own adapter, with a core that never answers.
    const client = axios.create({ adapter: createHttpRequestAdapter(() => new Promise(() => undefined)) });
    const request = client.get('https://w.example/', { signal: controller.signal });
    controller.abort();
    const error = await request.catch((e: unknown) => e);
    expect(isCancelled(error)).toBe(true);
    expect(isNetworkFailure(error)).toBe(false);
  });
});
