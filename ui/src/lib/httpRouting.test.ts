import axios, { AxiosError } from 'axios';
import { describe, expect, it } from 'vitest';
import type { HttpAnswer, HttpRequestArgs } from '@/native/commands';
import { contentTypeDefaults, createHttpRequestAdapter, decodeAnswer, flattenHeaders } from './httpRouting';

function clientAnswering(answer: Partial<HttpAnswer> | ((args: HttpRequestArgs) => Promise<HttpAnswer>)) {
  const sent: HttpRequestArgs[] = [];
  const full: HttpAnswer = { status: 200, statusText: 'OK', headers: {}, body: '', encoding: 'utf8', ...(answer as object) };
  const client = axios.create({
    adapter: createHttpRequestAdapter((args) => {
      sent.push(args);
      return typeof answer === 'function' ? answer(args) : Promise.resolve(full);
    }),
    transformRequest: [contentTypeDefaults],
    transformResponse: [(data: unknown) => data],
  });
  return { client, sent };
}

const b64 = (text: string) => Buffer.from(text).toString('base64');

describe('request encoding', () => {
  it.each([
    ['no body', undefined, {}, undefined],
    ['text as is', 'a=1&b=2', { body: 'a=1&b=2', bodyEncoding: 'utf8' }, undefined],
    [
      'form parameters',
      new URLSearchParams({ action: 'increment_addon_download', addon_id: '7' }),
      { body: 'action=increment_addon_download&addon_id=7', bodyEncoding: 'utf8' },
      'application/x-www-form-urlencoded;charset=utf-8',
    ],
    ['bytes', new Uint8Array([0, 255, 1]), { body: 'AP8B', bodyEncoding: 'base64' }, undefined],
    ['an array buffer', new Uint8Array([104, 105]).buffer, { body: 'aGk=', bodyEncoding: 'base64' }, undefined],
    ['a blob', new Blob(['hi']), { body: 'aGk=', bodyEncoding: 'base64' }, undefined],
    ['an object as JSON', { s_id: 'x1', n: [1] }, { body: '{"s_id":"x1","n":[1]}', bodyEncoding: 'utf8' }, 'application/json'],
  ])('%s', async (_name, data, expected, contentType) => {
    const { client, sent } = clientAnswering({});
    await client.post('https://web.example/wp-json/wp/v2/x', data);
    const args = sent[0] as HttpRequestArgs;
    expect({ body: args.body, bodyEncoding: args.bodyEncoding }).toEqual({ body: undefined, bodyEncoding: undefined, ...expected });
    expect(args.headers?.['Content-Type']).toBe(contentType);
  });

  it('keeps a Content-Type the request set', async () => {
    const { client, sent } = clientAnswering({});
    await client.post('https://w.example/', { a: 1 }, { headers: { 'Content-Type': 'text/plain' } });
    await client.post('https://w.example/', new URLSearchParams({ a: '1' }), {
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
    expect(sent.map((s) => s.headers?.['Content-Type'])).toEqual(['text/plain', 'application/x-www-form-urlencoded']);
  });

  it('serialises multipart forms with their boundary', async () => {
    const { client, sent } = clientAnswering({});
    const form = new FormData();
    form.append('file', new Blob(['PNGDATA'], { type: 'image/png' }), 'logo.png');
    await client.post('https://w.example/wp-json/wp/v2/users/avatar', form);
    const args = sent[0] as HttpRequestArgs;
    const boundary = /^multipart\/form-data; boundary=(.+)$/.exec(args.headers?.['Content-Type'] ?? '')?.[1];
    expect(boundary).toBeTruthy();
    expect(args.bodyEncoding).toBe('base64');
    const text = Buffer.from(args.body as string, 'base64').toString();
    expect(text).toContain(`--${boundary}`);
    expect(text).toContain('name="file"; filename="logo.png"');
    expect(text).toContain('PNGDATA');
  });

  it('sends the full URL, method, flattened headers, basic auth and time-out', async () => {
    const { client, sent } = clientAnswering({});
    await client.request({
      baseURL: 'https://web.example/',
      url: 'wp-json/wp/v2/posts',
      method: 'delete',
      params: { page: 2, search: 'a b' },
      headers: { 'X-List': ['a', 'b'] as unknown as string, 'X-Empty': '', 'X-Off': false as unknown as string },
      auth: { username: 'me', password: 'pä' },
      timeout: 5000,
    });
    const args = sent[0] as HttpRequestArgs;
    expect(args.url).toBe('https://web.example/wp-json/wp/v2/posts?page=2&search=a+b');
    expect(args.method).toBe('DELETE');
    expect(args.timeoutMs).toBe(5000);
    expect(args.headers?.['X-List']).toBe('a, b');
    expect(args.headers).not.toHaveProperty('X-Empty');
    expect(args.headers).not.toHaveProperty('X-Off');
    expect(args.headers?.Authorization).toBe(`Basic ${Buffer.from('me:pä').toString('base64')}`);
    await client.get('https://web.example/', { auth: { username: 'solo' } as never });
    expect(sent[1]?.headers?.Authorization).toBe(`Basic ${b64('solo:')}`);
    expect(sent[1]?.method).toBe('GET');
    expect(sent[1]?.timeoutMs).toBe(60000);
  });

  it('flattens plain header records too', () => {
    expect(flattenHeaders({ A: 1, B: null, C: ['x', 2] })).toEqual({ A: '1', C: 'x, 2' });
  });
});

describe('answer decoding', () => {
  const answer = (body: string, encoding: 'utf8' | 'base64', type?: string): HttpAnswer => ({
    status: 200,
    statusText: 'OK',
    headers: type ? { 'content-type': type } : {},
    body,
    encoding,
  });

  it.each([
    ['utf8 JSON', answer('{"a":1}', 'utf8'), undefined, { a: 1 }],
    ['utf8 text that is not JSON', answer('<html>', 'utf8'), undefined, '<html>'],
    ['utf8 text asked as text', answer('{"a":1}', 'utf8'), 'text', '{"a":1}'],
    ['base64 JSON by content type', answer(b64('[1,2]'), 'base64', 'application/json; charset=utf-8'), undefined, [1, 2]],
    ['base64 broken JSON', answer(b64('{oops'), 'base64', 'application/json'), undefined, '{oops'],
    ['base64 asked as text', answer(b64('héllo'), 'base64', 'application/octet-stream'), 'text', 'héllo'],
  ] as const)('%s', (_name, input, responseType, expected) => {
    expect(decodeAnswer(input, responseType)).toEqual(expected);
  });

  it('gives bytes and blobs when asked', async () => {
    const bytes = decodeAnswer(answer('AP8B', 'base64', 'application/zip'), 'arraybuffer') as ArrayBuffer;
    expect([...new Uint8Array(bytes)]).toEqual([0, 255, 1]);
    const unasked = decodeAnswer(answer('AP8B', 'base64', 'application/zip'), undefined) as ArrayBuffer;
    expect(unasked).toBeInstanceOf(ArrayBuffer);
    const blob = decodeAnswer(answer('AP8B', 'base64', 'application/zip'), 'blob') as Blob;
    expect(blob.type).toBe('application/zip');
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([0, 255, 1]);
    const textBytes = decodeAnswer(answer('hi', 'utf8'), 'arraybuffer') as ArrayBuffer;
    expect([...new Uint8Array(textBytes)]).toEqual([104, 105]);
  });
});

describe('failures', () => {
  it.each([
    [404, 'ERR_BAD_REQUEST'],
    [401, 'ERR_BAD_REQUEST'],
    [302, 'ERR_BAD_REQUEST'],
    [500, 'ERR_BAD_RESPONSE'],
    [503, 'ERR_BAD_RESPONSE'],
  ])('status %i fails as %s with the response attached', async (status, code) => {
    const { client } = clientAnswering({ status, statusText: 'x', body: '{"message":"nope"}' });
    const error = (await client.get('https://w.example/').catch((e: unknown) => e)) as AxiosError;
    expect(error).toBeInstanceOf(AxiosError);
    expect(error.message).toBe(`Request failed with status code ${status}`);
    expect(error.code).toBe(code);
    expect(error.response?.status).toBe(status);
    expect(error.response?.data).toEqual({ message: 'nope' });
  });

  it("follows the request's own status test", async () => {
    const { client } = clientAnswering({ status: 404 });
    const response = await client.get('https://w.example/', { validateStatus: () => true });
    expect(response.status).toBe(404);
    const strict = clientAnswering({ status: 200 });
    await expect(strict.client.get('https://w.example/', { validateStatus: (s) => s === 201 })).rejects.toMatchObject({
      code: 'ERR_BAD_REQUEST',
    });
  });

  it.each([
    ['a command error', { code: 'INVALID_URL', message: 'Host not allowed' }, 'Host not allowed'],
    ['a record with an error field', { error: 'Connection reset' }, 'Connection reset'],
    ['a rejection text', 'command http_request not found', 'command http_request not found'],
    ['something without text', {}, 'Network error'],
  ])('%s becomes ERR_NETWORK', async (_name, reason, message) => {
    const { client } = clientAnswering(() => Promise.reject(reason));
    await expect(client.get('https://w.example/')).rejects.toMatchObject({ code: 'ERR_NETWORK', message });
  });

  it('an aborted request is cancelled, not a network error', async () => {
    const controller = new AbortController();
    const { client } = clientAnswering(() => new Promise(() => undefined));
    const pending = client.get('https://w.example/', { signal: controller.signal });
    controller.abort();
    const error = await pending.catch((e: unknown) => e);
    expect(axios.isCancel(error)).toBe(true);
  });
});
