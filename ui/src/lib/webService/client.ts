// The web service's JSON interface: addresses, bearer authentication and the shared request
// helpers of the endpoint modules beside this file. Requests go through the page's HTTP
// client (so through the core, which adds the x-api-key header for the web service).
import type { AxiosRequestConfig, AxiosResponse } from 'axios';
import { whenNativeReady } from '@/native/native';
import { http } from '@/lib/httpClient';
import { getBackendUrl } from '@/lib/webServiceBase';

/** Path of the JSON interface below the base address. */
export const WP_API = '/wp-json/wp/v2';

/** Thrown when an endpoint needs the sign-in token and there is none. */
export class MissingTokenError extends Error {
  constructor() {
    super('Failed to retrieve token.');
    this.name = 'MissingTokenError';
  }
}

/** The full address of a path below the base address ("/wp-json/wp/v2/..."). */
export async function serviceUrl(path: string): Promise<string> {
  return `${await getBackendUrl()}${path}`;
}

export function apiPath(path: string): string {
  return `${WP_API}/${path.replace(/^\/+/, '')}`;
}

/** The stored sign-in token; MissingTokenError without one. */
export async function requireToken(): Promise<string> {
  const native = await whenNativeReady();
  const answer = await native.retrieveToken();
  if (!answer.success || !answer.token) throw new MissingTokenError();
  return answer.token;
}

export function bearer(token: string): Record<string, string> {
  return { Authorization: `Bearer ${token}` };
}

export interface CallOptions {
  /** The token to send; fetched from the core when the endpoint needs one and none is given. */
  token?: string;
  signal?: AbortSignal;
}

type Method = 'get' | 'post';

/** One request to the JSON interface. `auth` sends the bearer token. */
export async function callApi<T>(
  method: Method,
  path: string,
  options: CallOptions & { auth?: boolean; data?: unknown; config?: AxiosRequestConfig } = {},
): Promise<AxiosResponse<T>> {
  const headers: Record<string, string> = {};
  if (options.auth) Object.assign(headers, bearer(options.token ?? (await requireToken())));
  const config: AxiosRequestConfig = {
    ...options.config,
    headers: { ...headers, ...(options.config?.headers as Record<string, string> | undefined) },
    signal: options.signal,
  };
  const url = await serviceUrl(apiPath(path));
  return method === 'get' ? http.get<T>(url, config) : http.post<T>(url, options.data, config);
}

/** A number from a response header (x-wp-total, x-wp-totalpages); 0 when absent or not a number. */
export function headerNumber(response: Pick<AxiosResponse, 'headers'>, name: string): number {
  const raw = (response.headers as Record<string, unknown> & { get?: (n: string) => unknown }).get?.(name) ?? response.headers[name];
  const value = Number.parseInt(String(raw ?? ''), 10);
  return Number.isFinite(value) && value > 0 ? value : 0;
}

/** Query parameters without the empty ones. */
export function query(params: Record<string, string | number | undefined | null>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const [key, value] of Object.entries(params)) if (value !== undefined && value !== null && value !== '') out[key] = String(value);
  return out;
}
