// The page's HTTP client sends every request through the core's http_request command. This
// file holds the axios adapter: body encoding, header flattening, answer decoding and the
// mapping of failures to axios error kinds.
import {
  AxiosError,
  AxiosHeaders,
  CanceledError,
  type AxiosAdapter,
  type AxiosResponse,
  type InternalAxiosRequestConfig,
  type ResponseType,
} from 'axios';
import axios from 'axios';
import { asBytes, base64ToBytes, bytesToBase64, toArrayBuffer } from '@/native/base64';
import type { HttpAnswer, HttpRequestArgs } from '@/native/commands';
import { DEFAULT_HTTP_TIMEOUT_MS } from './config';

export type SendHttp = (args: HttpRequestArgs) => Promise<HttpAnswer>;

const FORM_TYPE = 'application/x-www-form-urlencoded;charset=utf-8';
const JSON_TYPE = 'application/json';

type BodyKind = 'none' | 'text' | 'form' | 'multipart' | 'bytes' | 'json';

function isBinary(data: unknown): boolean {
  return (
    data instanceof ArrayBuffer || ArrayBuffer.isView(data) || (typeof Blob !== 'undefined' && data instanceof Blob)
  );
}

export function bodyKind(data: unknown): BodyKind {
  if (data === undefined || data === null || data === '') return 'none';
  if (typeof data === 'string') return 'text';
  if (data instanceof URLSearchParams) return 'form';
  if (typeof FormData !== 'undefined' && data instanceof FormData) return 'multipart';
  if (isBinary(data)) return 'bytes';
  return 'json';
}

/** The Content-Type a body gets when the request sets none (null: send none). */
export function defaultContentType(data: unknown): string | null {
  const kind = bodyKind(data);
  if (kind === 'form') return FORM_TYPE;
  if (kind === 'json') return JSON_TYPE;
  return null;
}

function findHeader(headers: Record<string, string>, name: string): string | undefined {
  const wanted = name.toLowerCase();
  for (const [key, value] of Object.entries(headers)) if (key.toLowerCase() === wanted) return value;
  return undefined;
}

function setHeader(headers: Record<string, string>, name: string, value: string): void {
  for (const key of Object.keys(headers)) if (key.toLowerCase() === name.toLowerCase()) delete headers[key];
  headers[name] = value;
}

export interface EncodedBody {
  body?: string;
  bodyEncoding?: 'utf8' | 'base64';
}

/** Encodes a request body for http_request; may add a Content-Type to `headers`. */
export async function encodeBody(data: unknown, headers: Record<string, string>): Promise<EncodedBody> {
  const kind = bodyKind(data);
  switch (kind) {
    case 'none':
      return {};
    case 'text':
      return { body: data as string, bodyEncoding: 'utf8' };
    case 'form':
      if (!findHeader(headers, 'Content-Type')) setHeader(headers, 'Content-Type', FORM_TYPE);
      return { body: (data as URLSearchParams).toString(), bodyEncoding: 'utf8' };
    case 'multipart': {
      // The platform serialises the form with a boundary of its own; its header must match.
      const serialised = new Response(data as FormData);
      setHeader(headers, 'Content-Type', serialised.headers.get('Content-Type') ?? 'multipart/form-data');
      return { body: bytesToBase64(new Uint8Array(await serialised.arrayBuffer())), bodyEncoding: 'base64' };
    }
    case 'bytes':
      return { body: bytesToBase64((await asBytes(data)) as Uint8Array), bodyEncoding: 'base64' };
    case 'json':
      if (!findHeader(headers, 'Content-Type')) setHeader(headers, 'Content-Type', JSON_TYPE);
      return { body: JSON.stringify(data), bodyEncoding: 'utf8' };
  }
}

/** Header values as strings: empty and false values dropped, lists joined with ", ". */
export function flattenHeaders(raw: unknown): Record<string, string> {
  const source =
    raw instanceof AxiosHeaders ? (raw.toJSON() as Record<string, unknown>) : ((raw ?? {}) as Record<string, unknown>);
  const out: Record<string, string> = {};
  for (const [name, value] of Object.entries(source)) {
    if (value === undefined || value === null || value === false || value === '') continue;
    const text = Array.isArray(value) ? value.map(String).join(', ') : String(value);
    if (text !== '') out[name] = text;
  }
  return out;
}

export function basicAuthorization(username: string, password: string | undefined): string {
  return `Basic ${bytesToBase64(new TextEncoder().encode(`${username}:${password ?? ''}`))}`;
}

function tryJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

/** Turns an answer body into what the request asked for. */
export function decodeAnswer(answer: HttpAnswer, responseType: ResponseType | undefined): unknown {
  const contentType = findHeader(answer.headers, 'Content-Type') ?? '';
  if (answer.encoding === 'base64') {
    const bytes = base64ToBytes(answer.body);
    if (responseType === 'blob') return new Blob([bytes], { type: contentType });
    if (responseType === 'text') return new TextDecoder().decode(bytes);
    if (responseType === 'arraybuffer' || !contentType.toLowerCase().includes('json')) return toArrayBuffer(bytes);
    return tryJson(new TextDecoder().decode(bytes));
  }
  if (responseType === 'text') return answer.body;
  if (responseType === 'arraybuffer') return toArrayBuffer(new TextEncoder().encode(answer.body));
  if (responseType === 'blob') return new Blob([answer.body], { type: contentType });
  return tryJson(answer.body);
}

function networkMessage(reason: unknown): string {
  if (typeof reason === 'string' && reason !== '') return reason;
  if (reason && typeof reason === 'object') {
    const record = reason as { message?: unknown; error?: unknown };
    if (typeof record.message === 'string' && record.message !== '') return record.message;
    if (typeof record.error === 'string' && record.error !== '') return record.error;
  }
  return 'Network error';
}

/** Rejects when the request is cancelled (abort signal or cancel token). */
function cancellation(config: InternalAxiosRequestConfig): Promise<never> {
  return new Promise((_, reject) => {
    const signal = config.signal as AbortSignal | undefined;
    if (signal?.aborted) reject(new CanceledError(undefined, undefined, config));
    signal?.addEventListener?.('abort', () => reject(new CanceledError(undefined, undefined, config)), { once: true });
    config.cancelToken?.promise.then((reason) => reject(reason));
  });
}

export async function buildHttpRequest(config: InternalAxiosRequestConfig): Promise<HttpRequestArgs> {
  const headers = flattenHeaders(config.headers);
  const encoded = await encodeBody(config.data, headers);
  if (config.auth?.username) {
    setHeader(headers, 'Authorization', basicAuthorization(config.auth.username, config.auth.password));
  }
  const args: HttpRequestArgs = {
    url: axios.getUri(config),
    method: (config.method ?? 'get').toUpperCase(),
    headers,
    timeoutMs: config.timeout && config.timeout > 0 ? config.timeout : DEFAULT_HTTP_TIMEOUT_MS,
  };
  if (encoded.body !== undefined) {
    args.body = encoded.body;
    args.bodyEncoding = encoded.bodyEncoding;
  }
  return args;
}

export function createHttpRequestAdapter(send: SendHttp): AxiosAdapter {
  return async (config) => {
    const request = await buildHttpRequest(config);
    let answer: HttpAnswer;
    try {
      answer = await Promise.race([send(request), cancellation(config)]);
    } catch (reason) {
      if (reason instanceof CanceledError || axios.isCancel(reason)) throw reason;
      const failure = new AxiosError(networkMessage(reason), AxiosError.ERR_NETWORK, config, request, undefined);
      // The core's error (its code tells a refused address from an unreachable one).
      failure.cause = reason as Error;
      throw failure;
    }
    const response: AxiosResponse = {
      data: decodeAnswer(answer, config.responseType),
      status: answer.status,
      statusText: answer.statusText,
      headers: new AxiosHeaders(answer.headers),
      config,
      request,
    };
    const accepts = config.validateStatus === null || (config.validateStatus ?? defaultStatusTest)(answer.status);
    if (!accepts) {
      throw new AxiosError(
        `Request failed with status code ${answer.status}`,
        answer.status >= 500 ? AxiosError.ERR_BAD_RESPONSE : AxiosError.ERR_BAD_REQUEST,
        config,
        request,
        response,
      );
    }
    return response;
  };
}

function defaultStatusTest(status: number): boolean {
  return status >= 200 && status < 300;
}

/**
 * Sets the Content-Type defaults while the data is still as the caller gave it, so axios
 * does not put its form default on bodies that are not forms. The adapter encodes.
 */
export function contentTypeDefaults(data: unknown, headers: AxiosHeaders): unknown {
  const wanted = defaultContentType(data);
  headers.setContentType(wanted ?? false, false);
  return data;
}
