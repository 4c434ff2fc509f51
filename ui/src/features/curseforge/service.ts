// The page's side of the CurseForge commands: searches, details, files, categories and the
// download addresses of a file, in the order they are tried.
import type { NativeFacade } from '@/native/facade';
import { REMOTE_HOSTS } from '@/lib/config';
import { PAGE_SIZE, classicExpansion } from './expansions';
import type { CategoryOption, CategoryTree, CfAddon, CfFile } from './model';

export type CurseForgeNative = Pick<NativeFacade, 'call'>;

export interface SearchOptions {
  expansion: string;
  searchFilter?: string;
  categoryId?: number | null;
  sortField: number;
  page: number;
}

export interface SearchAnswer {
  addons: CfAddon[];
  totalCount: number;
}

export type CurseForgeService = ReturnType<typeof createCurseForgeService>;

function positiveId(value: unknown): number | null {
  const n = Number(value);
  return Number.isInteger(n) && n > 0 ? n : null;
}

/** The addon's own files: `latestFiles` and `latestFilesIndexes`, one entry per id. */
export function collectAddonFiles(addon: Pick<CfAddon, 'latestFiles' | 'latestFilesIndexes'>): CfFile[] {
  const byId = new Map<number, CfFile>();
  for (const file of addon.latestFiles ?? []) {
    const id = positiveId(file?.id);
    if (id && file.fileName && !byId.has(id)) byId.set(id, { ...file, id });
  }
  for (const index of addon.latestFilesIndexes ?? []) {
    const id = positiveId(index?.fileId);
    if (!id || !index.filename || byId.has(id)) continue;
    byId.set(id, {
      id,
      fileName: index.filename,
      displayName: index.filename,
      releaseType: index.releaseType,
      gameVersions: index.gameVersion ? [index.gameVersion] : [],
    });
  }
  return [...byId.values()];
}

/** The CDN addresses of a file: /files/<id ÷ 1000>/<id mod 1000, three digits>/<name>. */
export function cdnCandidates(fileId: number, fileName: string, cdnDomain: string = REMOTE_HOSTS.curseforgeCdn): string[] {
  const path = (name: string) => `/files/${Math.floor(fileId / 1000)}/${String(fileId % 1000).padStart(3, '0')}/${name}`;
  const encoded = fileName.split('/').map(encodeURIComponent).join('/');
  return [
    `https://edge.${cdnDomain}${path(fileName)}`,
    `https://mediafilez.${cdnDomain}${path(fileName)}`,
    `https://media.${cdnDomain}${path(fileName)}`,
    `https://edge.${cdnDomain}${path(encoded)}`,
    `https://mediafilez.${cdnDomain}${path(encoded)}`,
  ];
}

export function createCurseForgeService(native: CurseForgeNative, options: { cdnDomain?: string; log?: (...args: unknown[]) => void } = {}) {
  const log = options.log ?? ((...args: unknown[]) => console.warn(...args));

  async function searchAddons(search: SearchOptions): Promise<SearchAnswer> {
    classicExpansion(search.expansion);
    const answer = await native.call('curseforge_search', {
      gameVersion: search.expansion,
      searchFilter: search.searchFilter ?? '',
      ...(search.categoryId != null ? { categoryId: search.categoryId } : {}),
      sortField: search.sortField,
      sortOrder: 'desc',
      index: (Math.max(1, search.page) - 1) * PAGE_SIZE,
      pageSize: PAGE_SIZE,
    });
    const total = Number((answer.pagination as { totalCount?: unknown } | undefined)?.totalCount ?? 0);
    return { addons: (answer.addons ?? []) as CfAddon[], totalCount: Number.isFinite(total) ? total : 0 };
  }

  async function getAddonDetails(id: number): Promise<CfAddon | null> {
    return ((await native.call('curseforge_addon_details', { addonId: id })) as unknown as CfAddon | null) ?? null;
  }

  async function getAddonFiles(id: number, gameVersionTypeId?: number | null, gameVersion?: string | null): Promise<CfFile[]> {
    const answer: unknown = await native.call('curseforge_addon_files', {
      addonId: id,
      ...(gameVersionTypeId != null ? { gameVersionTypeId } : {}),
      ...(gameVersion ? { gameVersion } : {}),
    });
    const list = Array.isArray(answer) ? answer : (answer as { data?: unknown } | null)?.data;
    return Array.isArray(list) ? (list as CfFile[]) : [];
  }

  async function getCategories(): Promise<CategoryTree> {
    const answer = await native.call('curseforge_categories', {});
    return {
      parentCategories: (answer.parentCategories ?? []) as CategoryOption[],
      childCategories: (answer.childCategories ?? {}) as unknown as Record<string, CategoryOption[]>,
    };
  }

  async function getDownloadUrl(modId: number, fileId: number): Promise<string | null> {
    const answer: unknown = await native.call('curseforge_download_url', { modId, fileId });
    const url = typeof answer === 'string' ? answer : (answer as { data?: unknown } | null)?.data;
    return typeof url === 'string' && url ? url : null;
  }

  /** The file's address, the API's answer, then the CDN addresses; without duplicates. */
  async function resolveDownloadUrls(id: number, file: CfFile): Promise<string[]> {
    const urls: string[] = [];
    const add = (url: string | null | undefined) => {
      if (url && !urls.includes(url)) urls.push(url);
    };
    add(file.downloadUrl);
    try {
      add(await getDownloadUrl(id, file.id));
    } catch (error) {
      log('[CurseForge] download-url API unavailable, using CDN fallback:', error);
    }
    if (file.fileName && positiveId(file.id)) cdnCandidates(file.id, file.fileName, options.cdnDomain).forEach(add);
    return urls;
  }

  return { searchAddons, getAddonDetails, getAddonFiles, getCategories, getDownloadUrl, resolveDownloadUrls, collectAddonFiles };
}
