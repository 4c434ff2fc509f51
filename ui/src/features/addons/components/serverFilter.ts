// The Browse server filter: the web service's server posts whose realms play this expansion
// and that link addons of its catalogue. Posts come 20 to a page; a page is tried three times,
// a second apart, and a page that still fails ends the list with what came before it.
import type { Paged, ServerPost } from '@/lib/webService';
import { decodeEntities } from '../detection/titles';
import { DEFAULT_IMAGE, type CatalogAddon } from '../model';

export const SERVER_PAGE_TRIES = 3;
export const SERVER_RETRY_MS = 1000;

export interface ServerOption {
  id: string;
  /** The post title as text; empty when the post has none (shown as "Server" and the id). */
  title: string;
  image: string;
  addonIds: ReadonlySet<number>;
}

/** Every server post, page by page. */
export async function loadServerPosts(
  fetchPage: (page: number) => Promise<Paged<ServerPost>>,
  wait: (ms: number) => Promise<void>,
  perPage: number,
): Promise<ServerPost[]> {
  const posts: ServerPost[] = [];
  for (let page = 1; ; page += 1) {
    let answer: Paged<ServerPost> | null = null;
    for (let attempt = 1; attempt <= SERVER_PAGE_TRIES && !answer; attempt += 1) {
      try {
        answer = await fetchPage(page);
      } catch (error) {
        if (attempt === SERVER_PAGE_TRIES) {
          console.warn(`[Brimvale] Server list page ${page} failed; keeping ${posts.length} servers:`, error);
          return posts;
        }
        await wait(SERVER_RETRY_MS);
      }
    }
    if (!answer) return posts;
    posts.push(...answer.items);
    const last = answer.totalPages > 0 ? page >= answer.totalPages : answer.items.length < perPage;
    if (last || answer.items.length === 0) return posts;
  }
}

function expansionOf(value: unknown): string {
  const key = String(value ?? '').trim().toLowerCase();
  return key === 'cataclysm' ? 'cata' : key;
}

function imageOf(post: ServerPost): string {
  const own = typeof post.s_image === 'string' ? post.s_image.trim() : '';
  if (own) return own;
  const media = post._embedded?.['wp:featuredmedia']?.[0]?.source_url;
  return typeof media === 'string' && media.trim() ? media.trim() : DEFAULT_IMAGE;
}

/** The servers offered for this expansion: a realm of it and at least one linked catalogue addon. */
export function serverOptions(posts: readonly ServerPost[], expansion: string, catalog: readonly CatalogAddon[]): ServerOption[] {
  const wanted = expansionOf(expansion);
  const known = new Set(catalog.map((record) => record.id));
  const options: ServerOption[] = [];
  const seen = new Set<string>();
  for (const post of posts) {
    if (!post || post.id === undefined || post.id === null || seen.has(String(post.id))) continue;
    const realms = Array.isArray(post.meta_box?.server_realms) ? post.meta_box.server_realms : [];
    if (!realms.some((realm) => expansionOf(realm?.realm_expansion) === wanted)) continue;
    const linked = String(post.meta_box?.server_linked_addons ?? '')
      .split(',')
      .map((part) => Number(part.trim()))
      .filter((id) => Number.isInteger(id) && id > 0 && known.has(id));
    if (linked.length === 0) continue;
    seen.add(String(post.id));
    const title = decodeEntities(String(post.title?.rendered ?? '')).replace(/<[^>]*>/g, '').trim();
    options.push({ id: String(post.id), title, image: imageOf(post), addonIds: new Set(linked) });
  }
  return options;
}
