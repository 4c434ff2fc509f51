// The page's plain fetch, wrapped: requests to the remote services' domains go through the
// core's http_request, so the page never opens a connection to them itself. Everything
// else (the page's own origin, other hosts, plain http) goes out unchanged.
import { base64ToBytes, bytesToBase64 } from '@/native/base64';
import type { HttpAnswer, HttpRequestArgs } from '@/native/commands';
import { DEFAULT_HTTP_TIMEOUT_MS } from './config';
import { isRoutedUrl } from './remoteDomains';

export type SendHttp = (args: HttpRequestArgs) => Promise<HttpAnswer>;

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);
const INSTALLED = Symbol.for('brimvale.fetchRouting');

type FetchHost = { fetch: typeof fetch; [INSTALLED]?: boolean };

function requestUrl(input: RequestInfo | URL): string {
  if (typeof input === 'string') return input;
  if (input instanceof URL) return input.href;
  return input.url;
}

export function installFetchRouting(host: FetchHost, send: SendHttp): void {
  if (host[INSTALLED]) return;
  host[INSTALLED] = true;
  const original = host.fetch.bind(host);
  host.fetch = (input: RequestInfo | URL, init?: RequestInit) => {
    if (!isRoutedUrl(requestUrl(input))) return original(input, init);
    return routedFetch(new Request(input, init), send);
  };
}

function answerHeaders(raw: Record<string, string>): Headers {
  const headers = new Headers();
  for (const [name, value] of Object.entries(raw)) {
    try {
      headers.append(name, value);
    } catch {
      // a header the browser will not carry; the body is what callers read
    }
  }
  return headers;
}

/** Sends one request through the core and rebuilds its answer as a fetch response. */
export async function routedFetch(request: Request, send: SendHttp): Promise<Response> {
  const method = request.method.toUpperCase();
  const headers: Record<string, string> = {};
  request.headers.forEach((value, name) => {
    headers[name] = value;
  });
  const args: HttpRequestArgs = { url: request.url, method, headers, timeoutMs: DEFAULT_HTTP_TIMEOUT_MS };
  if (method !== 'GET' && method !== 'HEAD') {
    const bytes = new Uint8Array(await request.arrayBuffer());
    if (bytes.length > 0) {
      args.body = bytesToBase64(bytes);
      args.bodyEncoding = 'base64';
    }
  }
  let answer: HttpAnswer;
  try {
    answer = await send(args);
  } catch (cause) {
    throw new TypeError('Failed to fetch', { cause });
  }
  const noBody = NULL_BODY_STATUSES.has(answer.status) || method === 'HEAD';
  const body = answer.encoding === 'base64' ? base64ToBytes(answer.body) : answer.body;
  return new Response(noBody ? null : body, {
    status: answer.status,
    statusText: answer.statusText,
    headers: answerHeaders(answer.headers),
  });
}
