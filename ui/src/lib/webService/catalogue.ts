// Catalogue endpoints (addons per expansion, categories, nested search, server posts, public
// user info, reports) and the two usage counters.
import { callApi, headerNumber, query, serviceUrl, type CallOptions } from './client';
import { http } from '@/lib/httpClient';
import type { AddonCategory, AddonListQuery, AddonReport, NestedSearchQuery, Paged, ServerPost } from './types';

const NESTED_SEARCH_TIMEOUT_MS = 10000;
export const SERVER_POSTS_PER_PAGE = 20;

export async function listAddons<T = Record<string, unknown>>(
  expansion: string,
  params: AddonListQuery = {},
  options: CallOptions = {},
): Promise<Paged<T>> {
  const response = await callApi<T[]>('get', `${expansion}-addons`, {
    ...options,
    config: { params: query({ ...params }) },
  });
  return {
    items: Array.isArray(response.data) ? response.data : [],
    total: headerNumber(response, 'x-wp-total'),
    totalPages: headerNumber(response, 'x-wp-totalpages'),
  };
}

export async function getAddon<T = Record<string, unknown>>(expansion: string, id: string | number, options: CallOptions = {}): Promise<T> {
  const response = await callApi<T>('get', `${expansion}-addons/${encodeURIComponent(String(id))}`, options);
  return response.data;
}

/** Categories as value and label (the service may name them id and name). */
export async function addonCategories(expansion: string, options: CallOptions = {}): Promise<AddonCategory[]> {
  const response = await callApi<unknown>('get', `${expansion}-addon-categories`, options);
  if (!Array.isArray(response.data)) return [];
  return response.data.flatMap((raw) => {
    if (!raw || typeof raw !== 'object') return [];
    const record = raw as Record<string, unknown>;
    const value = (record.value ?? record.id) as string | number | undefined;
    const label = (record.label ?? record.name) as string | undefined;
    return value === undefined || value === null ? [] : [{ value, label: String(label ?? value) }];
  });
}

export async function searchNested<T = Record<string, unknown>>(search: NestedSearchQuery, options: CallOptions = {}): Promise<T[]> {
  const response = await callApi<T[]>('get', 'addons/search-nested', {
    ...options,
    config: {
      timeout: NESTED_SEARCH_TIMEOUT_MS,
      params: query({
        search: search.search,
        per_page: search.per_page,
        page: 1,
        categories: search.categories?.length ? search.categories.join(',') : undefined,
        post_type: `addon-${search.expansion}`,
        orderby: search.orderby,
        order: search.order,
      }),
    },
  });
  return Array.isArray(response.data) ? response.data : [];
}

export async function serverPosts(page: number, options: CallOptions = {}): Promise<Paged<ServerPost>> {
  const response = await callApi<ServerPost[]>('get', 'server', {
    ...options,
    config: { params: { _embed: 'wp:featuredmedia', per_page: String(SERVER_POSTS_PER_PAGE), page: String(page) } },
  });
  return {
    items: Array.isArray(response.data) ? response.data : [],
    total: headerNumber(response, 'x-wp-total'),
    totalPages: headerNumber(response, 'x-wp-totalpages'),
  };
}

export async function publicUserInfo(userId: string | number, options: CallOptions = {}): Promise<{ display_name?: string; avatar_url?: string }> {
  const response = await callApi<{ display_name?: string; avatar_url?: string }>(
    'get',
    `public-user-info/${encodeURIComponent(String(userId))}`,
    options,
  );
  return response.data ?? {};
}

export async function reportAddon(report: AddonReport, options: CallOptions = {}): Promise<void> {
  await callApi('post', 'addon-reports', { ...options, auth: true, data: report });
}

export type CounterAction = 'increment_addon_download' | 'increment_addon_uninstall';

/** Fire and forget: the answer and any failure are ignored. */
export function bumpCounter(action: CounterAction, addonId: string | number, postType: string): void {
  void (async () => {
    const form = new URLSearchParams({ action, addon_id: String(addonId), post_type: postType });
    await http.post(await serviceUrl('/wp-admin/admin-ajax.php'), form, {
      headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    });
  })().catch(() => undefined);
}

/** After a successful catalogue install. */
export function incrementAddonDownload(addonId: string | number, postType: string): void {
  bumpCounter('increment_addon_download', addonId, postType);
}

/** When a removed addon's undo period has ended. */
export function incrementAddonUninstall(addonId: string | number, postType: string): void {
  bumpCounter('increment_addon_uninstall', addonId, postType);
}
