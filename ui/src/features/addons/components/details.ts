// Reading the loose fields of a full addon record: changelog, screenshots, developers, owner.
import type { CatalogAddon } from '../model';

export const CHANGELOG_STEP = 10;

export interface ChangelogEntry {
  version: string;
  date: string;
  body: string;
}

/** A list, or JSON text of a list, of entries or plain texts. */
export function parseChangelog(raw: unknown): ChangelogEntry[] {
  let list: unknown = raw;
  if (typeof raw === 'string') {
    try {
      list = JSON.parse(raw);
    } catch {
      return raw.trim() ? [{ version: '', date: '', body: raw }] : [];
    }
  }
  if (!Array.isArray(list)) return [];
  return list.map((item) => {
    if (typeof item === 'string') return { version: '', date: '', body: item };
    const e = (item ?? {}) as Record<string, unknown>;
    const text = (v: unknown) => (typeof v === 'string' || typeof v === 'number' ? String(v) : '');
    return {
      version: text(e.version) || text(e.addon_version) || text(e.ver) || text(e.title),
      date: text(e.date),
      body: text(e.content) || text(e.body) || text(e.changes) || text(e.description),
    };
  });
}

const PREFIXES: Record<string, string> = {
  'vanilla-addons': 'v_',
  'tbc-addons': 't_',
  'wotlk-addons': 'w_',
  'cata-addons': 'c_',
  'mop-addons': 'm_',
  'legion-addons': 'l_',
};

function prefixOf(record: CatalogAddon): string {
  return PREFIXES[String(record.type ?? '')] ?? '';
}

function isHttp(value: unknown): value is string {
  return typeof value === 'string' && /^https?:\/\//i.test(value.trim());
}

export function screenshotsOf(record: CatalogAddon): string[] {
  const raw = record.custom_fields?.screenshots ?? record.screenshots;
  const list = Array.isArray(raw) ? raw.map((s) => (typeof s === 'string' ? s : (s as { url?: unknown })?.url)) : [];
  const shots = list.filter(isHttp);
  if (shots.length > 0) return shots;
  return isHttp(record.featured_image) ? [record.featured_image] : [];
}

/** User ids out of the serialised developers field ("a:2:{i:0;s:2:"12";...}") or a list. */
export function developerIdsOf(record: CatalogAddon): string[] {
  const raw = record.custom_fields?.[`${prefixOf(record)}developers`];
  const ids: string[] = [];
  if (Array.isArray(raw)) ids.push(...raw.map(String));
  else if (typeof raw === 'string') for (const m of raw.matchAll(/(?:s:\d+:"(\d+)"|i:\d+;i:(\d+))/g)) ids.push(m[1] ?? m[2] ?? '');
  return [...new Set(ids.filter((id) => /^\d+$/.test(id) && id !== '0'))];
}

export function ownerOf(record: CatalogAddon): { kind: 'user'; id: string } | { kind: 'text'; text: string } | { kind: 'none' } {
  const fields = record.custom_fields ?? {};
  const prefix = prefixOf(record);
  const iam = String(fields[`${prefix}iam_creator`] ?? fields.iam_creator ?? '');
  if (iam === '1') {
    const id = String(record.post_author ?? record.author_id ?? '').trim();
    return id ? { kind: 'user', id } : { kind: 'none' };
  }
  const text = String(fields[`${prefix}creator`] ?? fields.creator ?? '').trim();
  return text ? { kind: 'text', text } : { kind: 'none' };
}
