// Builds an engine on the fake bridge with a catalogue in memory, recording toasts, downloads
// and counter reports, and translating with the English catalogue.
import { afterEach, beforeEach, vi } from 'vitest';
import en from '@/i18n/locales/en.json';
import { createAddonEngine } from '../addonEngine';
import type { CatalogAddon } from '../model';
import type { AddonContext } from '../engine/runtime';
import type { AddonWebService } from '../detection/webService';
import { FakeBridge, FakeClock, type ZipEntry } from './fakeBridge';

export const GAME = '/games/wow';
export const ADDONS = `${GAME}/Interface/AddOns`;
export const EXPANSION = 'wotlk';

export function translate(key: string, params?: Record<string, unknown>): string {
  let node: unknown = en;
  for (const part of key.split('.')) node = (node as Record<string, unknown> | undefined)?.[part];
  if (typeof node !== 'string') return key;
  return node.replace(/\{\{(\w+)\}\}/g, (whole, name: string) => (params && name in params ? String(params[name]) : whole));
}

export interface AddonFields {
  id: number;
  title: string;
  folders: [string, '1' | '0'][];
  version?: string;
  file?: string;
  website_link?: string;
  variation?: number;
  has_variations?: number[];
  title_toc?: string;
  git_ref?: string;
}

export function addon(fields: AddonFields): CatalogAddon {
  return {
    id: fields.id,
    title: { rendered: fields.title },
    type: `${EXPANSION}-addons`,
    featured_image: `https://img.test/${fields.id}.png`,
    custom_fields: {
      folder_list: fields.folders,
      version: fields.version ?? '1.0.0',
      file: fields.file ?? `https://web.test/files/${fields.title.replace(/\W/g, '')}-${fields.version ?? '1.0.0'}.zip`,
      website_link: fields.website_link ?? '',
      variation: fields.variation ? String(fields.variation) : '',
      has_variations: fields.has_variations ?? [],
      title_toc: fields.title_toc ?? '',
      git_ref: fields.git_ref ?? '',
    },
  };
}

/** A TOC file's text. */
export function toc(title: string, version?: string): string {
  return `## Interface: 30300\n## Title: ${title}\n${version ? `## Version: ${version}\n` : ''}`;
}

/** Archive entries of single-folder addons: folder -> files. */
export function folders(fields: Record<string, Record<string, string>>): ZipEntry[] {
  return Object.entries(fields).flatMap(([folder, files]) => [
    { name: `${folder}/` },
    ...Object.entries(files).map(([name, data]) => ({ name: `${folder}/${name}`, data })),
  ]);
}

export function createHarness(records: CatalogAddon[] = []) {
  const clock = new FakeClock();
  const fake = new FakeBridge(clock);
  fake.mkdirs(`${GAME}/Data`);
  fake.mkdirs(`${GAME}/WTF`);
  fake.mkdirs(ADDONS);
  const catalog = [...records];
  const reports: { action: string; addonId: number; postType: string }[] = [];
  const pageRequests: { expansion: string; page: number; perPage: number }[] = [];
  const lookups: number[] = [];
  const service: AddonWebService = {
    async fetchAddonsPage(expansion, query) {
      pageRequests.push({ expansion, page: query.page, perPage: query.perPage });
      const start = (query.page - 1) * query.perPage;
      return {
        records: catalog.slice(start, start + query.perPage),
        total: catalog.length,
        totalPages: Math.max(1, Math.ceil(catalog.length / query.perPage)),
      };
    },
    async fetchAddon(_expansion, id) {
      lookups.push(id);
      return catalog.find((r) => r.id === id) ?? null;
    },
    async reportAddonEvent(action, addonId, postType) {
      reports.push({ action, addonId, postType });
    },
    mediaUrl: (id) => `https://web.test/media/${id}`,
  };
  const toasts: { message: string; type?: string; options?: { onAction?: () => void; onExpire?: () => void; duration?: number } }[] = [];
  const downloads = new Map<string, Record<string, unknown>>();
  const finished: string[] = [];
  const settled: unknown[] = [];
  const engine = createAddonEngine({
    native: fake,
    github: fake,
    service,
    downloads: {
      addDownload: (id, record) => downloads.set(id, { ...record }),
      updateDownload: (id, changes) => {
        const current = downloads.get(id);
        if (current) downloads.set(id, { ...current, ...changes });
      },
      removeDownload: (id) => downloads.delete(id),
      completeDownload: (id) => {
        downloads.delete(id);
        finished.push(id);
      },
    },
    toast: (message, type, options) => {
      toasts.push({ message, type, options });
    },
    t: translate,
    clock,
    onDownloadProgress: fake.onDownloadProgress,
    yieldToPage: () => Promise.resolve(),
    onInstallsSettled: (detail) => settled.push(detail),
  });

  /** A context for the game directory whose refresh rescans, like the addons page does. */
  function context(extra: Partial<AddonContext> = {}): AddonContext & { current: () => Awaited<ReturnType<typeof engine.scanInstalledAddons>> } {
    let installed = {} as Awaited<ReturnType<typeof engine.scanInstalledAddons>>;
    const ctx: AddonContext = {
      gameDir: GAME,
      expansion: EXPANSION,
      serverName: 'Test Realm',
      catalog,
      get installed() {
        return installed;
      },
      refresh: async () => {
        installed = await engine.scanInstalledAddons(GAME, { expansion: EXPANSION, silent: true });
        return installed;
      },
      ...extra,
    };
    return Object.assign(ctx, { current: () => installed });
  }

  return { clock, fake, engine, catalog, reports, pageRequests, lookups, toasts, downloads, finished, settled, context, service };
}

export function serve(fake: FakeBridge, record: CatalogAddon, archive: ZipEntry[] | 'html' | 'truncated' | 'not-found'): void {
  fake.served.set(String(record.custom_fields.file), archive);
}

/** The engine logs every failure it handles; the tests provoke many on purpose. */
export function quietLogs(): void {
  beforeEach(() => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });
  afterEach(() => {
    vi.restoreAllMocks();
  });
}
