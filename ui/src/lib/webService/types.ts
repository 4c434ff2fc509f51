// Records of the web service as the page reads them. Only the fields the page relies on are
// named; the rest pass through untouched.
import type { StoredUser } from '@/native/commands';

export type WpUser = StoredUser;

export interface LoginAnswer {
  token?: string;
  user?: WpUser;
  [key: string]: unknown;
}

export interface Paged<T> {
  items: T[];
  /** x-wp-total; 0 when the answer had none. */
  total: number;
  /** x-wp-totalpages; 0 when the answer had none. */
  totalPages: number;
}

export interface AddonCategory {
  value: string | number;
  label: string;
}

export interface AddonListQuery {
  search?: string;
  page?: number;
  per_page?: number;
  orderby?: string;
  order?: string;
  addon_category?: string | number;
}

export interface NestedSearchQuery {
  search: string;
  per_page?: number;
  categories?: (string | number)[];
  /** The expansion key; sent as post_type "addon-<expansion>". */
  expansion: string;
  orderby?: string;
  order?: string;
}

export interface ServerPost {
  id: number;
  title?: { rendered?: string };
  meta_box?: {
    server_realms?: { realm_expansion?: string; [key: string]: unknown }[];
    server_linked_addons?: string;
    [key: string]: unknown;
  };
  _embedded?: { 'wp:featuredmedia'?: { source_url?: string }[] };
  [key: string]: unknown;
}

export interface AddonReport {
  title: string;
  content: string;
  meta: {
    addon_id: string | number;
    addon_name: string;
    addon_report_expansion: string;
    post_type: string;
    author_username: string;
  };
}

export interface SiteSettings {
  app_version?: string;
  app_file?: string;
  [key: string]: unknown;
}

export interface HeartbeatBody {
  uuid: string;
  app_version?: string;
  platform?: string;
  user_id?: string | number;
}

export interface WpRendered {
  rendered?: string;
}

export interface FeaturedMedia {
  source_url?: string;
  media_details?: { sizes?: Record<string, { source_url?: string } | undefined> };
}

export interface WpPost {
  id?: number;
  date?: string;
  link?: string;
  title?: WpRendered;
  excerpt?: WpRendered;
  featured_media?: number;
  categories?: number[];
  _embedded?: { 'wp:featuredmedia'?: FeaturedMedia[] };
}

export interface ChangelogRecord {
  id?: number;
  date?: string;
  title?: WpRendered;
  meta_box?: {
    changelog_version?: string;
    changelog_type?: string;
    changelog_improvements?: string;
    changelog_date?: string;
  };
}
