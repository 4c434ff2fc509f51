// Installed-addon detection: which addons of the catalogue (or of GitHub) a game's AddOns
// folder holds, in which folders, at which version, and whether they need an update. The
// metadata files written by installs come first; folders without one are matched by their
// main folder name. One scan runs per game directory at a time; callers for the same
// directory share it.
import type { CatalogAccess } from './catalog';
import { InstallLock, mapLimit, type Clock } from '../concurrency';
import type { AddonNative, ShowToast, Translate } from '../deps';
import type { FingerprintFetcher } from './fingerprints';
import { parseGitHubUrl, repoKey } from '../github';
import { gameDirKey, type InstallRegistry } from '../engine/installRegistry';
import {
  appendLine,
  isLegacyRepositoryForm,
  isRepositoryForm,
  metadataFileName,
  parseMetadata,
  scanMetadata,
  type AddonMetadata,
} from './metadata';
import {
  DEFAULT_IMAGE,
  fileNameOf,
  folderNamesOf,
  gitRefOf,
  includesFolder,
  mainFolderOf,
  projectUrlsOf,
  sameFolder,
  variationParentOf,
  type CatalogAddon,
  type InstalledAddon,
  type InstalledMap,
} from '../model';
import { asciiLower, isPathInsideDirectory, isSafeFolderName } from '../names';
import { variationRootOf } from './relations';

export const MAX_INDIVIDUAL_FETCHES = 40;
export const INDIVIDUAL_FETCH_PARALLEL = 6;
export const METADATA_WRITE_PARALLEL = 8;
export const UPDATE_CHECK_PARALLEL = 3;

export interface Ambiguity {
  folder: string;
  candidates: CatalogAddon[];
}

export interface ScanOptions {
  expansion: string;
  /** The catalogue the page has already loaded, if any. */
  catalog?: CatalogAddon[];
  setCatalog?: (records: CatalogAddon[]) => void;
  /** Folders whose ambiguity the user already resolved. */
  skippedAddonFolders?: readonly string[];
  /** No toasts, no dialogs, no early publication (background updates). */
  silent?: boolean;
  onMatchedAddons?: (entries: InstalledMap) => void;
  /** The ambiguities found (empty: close the selection dialog). */
  onAmbiguities?: (ambiguities: Ambiguity[]) => void;
  setScanning?: (scanning: boolean) => void;
  fetchFingerprint?: FingerprintFetcher;
  repoUpdateTest?: (entry: InstalledAddon) => Promise<boolean>;
  githubUpdateTest?: (entry: InstalledAddon) => Promise<boolean>;
}

export interface FolderRecord {
  folder: string;
  tocFile?: string;
  brimvaleFile?: string;
  tocVersion: string;
  content: string | null;
}

export interface FolderScan {
  folders: string[];
  records: Map<string, FolderRecord>;
}

/** The core's scan answer, with every unsafe folder name dropped. */
export function readFolderScan(raw: unknown): FolderScan {
  const answer = (raw ?? {}) as { folders?: unknown; results?: unknown };
  const folders = (Array.isArray(answer.folders) ? answer.folders : []).filter(isSafeFolderName);
  const records = new Map<string, FolderRecord>();
  for (const item of Array.isArray(answer.results) ? answer.results : []) {
    const r = (item ?? {}) as Record<string, unknown>;
    if (!isSafeFolderName(r.folder)) continue;
    records.set(r.folder, {
      folder: r.folder,
      tocFile: typeof r.tocFile === 'string' ? r.tocFile : undefined,
      brimvaleFile: typeof r.brimvaleFile === 'string' ? r.brimvaleFile : undefined,
      tocVersion: typeof r.tocVersion === 'string' && r.tocVersion ? r.tocVersion : '1.0.0',
      content: typeof r.brimvaleContent === 'string' ? r.brimvaleContent : null,
    });
  }
  return { folders, records };
}

interface CatalogIndex {
  byId: Map<number, CatalogAddon>;
  /** Main folder, lower-cased -> the catalogue addons whose main folder it is. */
  byMain: Map<string, CatalogAddon[]>;
}

function addToIndex(index: CatalogIndex, record: CatalogAddon): void {
  if (!record || typeof record.id !== 'number' || index.byId.has(record.id)) return;
  index.byId.set(record.id, record);
  const main = mainFolderOf(record);
  if (!main) return;
  const key = asciiLower(main);
  index.byMain.set(key, [...(index.byMain.get(key) ?? []), record]);
}

const catalogIndexes = new WeakMap<CatalogAddon[], CatalogIndex>();

function catalogIndexOf(records: CatalogAddon[]): CatalogIndex {
  let index = catalogIndexes.get(records);
  if (!index) {
    index = { byId: new Map(), byMain: new Map() };
    for (const record of records) addToIndex(index, record);
    catalogIndexes.set(records, index);
  }
  return index;
}

export interface ScannerDeps {
  native: AddonNative;
  catalog: CatalogAccess;
  registry: InstallRegistry;
  lock: InstallLock;
  fingerprints: FingerprintFetcher;
  toast: ShowToast;
  t: Translate;
  clock: Clock;
  yieldToPage: () => Promise<void>;
  /** Called at every scan start: clears undo batches that no offer on screen needs. */
  purgeStaleUndo: (gameDir: string, addonsDir: string) => Promise<void>;
  /** The page's update test of an entry without a usable fingerprint comparison. */
  defaultUpdateTest: (entry: InstalledAddon, expansion: string) => Promise<boolean>;
}

export interface ResolvedDirs {
  gameFolder: string;
  addonsDir: string;
  /** False when the core could not answer and the folder was joined by hand. */
  resolvedByCore?: boolean;
}

export async function resolveAddonsDirOf(native: AddonNative, gameDirOrExe: string): Promise<ResolvedDirs> {
  let gameFolder = native.pathNormalize(gameDirOrExe.trim()).replace(/[\\/]+$/, '');
  while (/\.exe$/i.test(gameFolder)) gameFolder = native.pathDirname(gameFolder);
  let addonsDir = '';
  try {
    addonsDir = native.pathNormalize(await native.resolveAddonsDir(gameFolder));
  } catch (error) {
    console.warn('[Brimvale] resolveAddonsDir failed, using fallback:', error);
  }
  if (addonsDir) return { gameFolder, addonsDir, resolvedByCore: true };
  return { gameFolder, addonsDir: native.pathJoin(gameFolder, 'Interface', 'AddOns'), resolvedByCore: false };
}

function isNotFound(error: unknown): boolean {
  return (error as { code?: string })?.code === 'NOT_FOUND';
}

export function createScanner(deps: ScannerDeps) {
  const { native, catalog, registry } = deps;
  const running = new Map<string, Promise<InstalledMap>>();
  let chain: Promise<unknown> = Promise.resolve();
  // A game directory's AddOns folder does not move while the page runs; one question each.
  const resolvedDirs = new Map<string, ResolvedDirs>();

  async function resolveCached(gameDir: string): Promise<ResolvedDirs> {
    const key = gameDirKey(gameDir);
    const known = resolvedDirs.get(key);
    if (known) return known;
    const dirs = await resolveAddonsDirOf(native, gameDir);
    if (dirs.resolvedByCore) resolvedDirs.set(key, dirs);
    return dirs;
  }

  async function loadCatalog(options: ScanOptions): Promise<CatalogAddon[]> {
    const cached = catalog.cachedFullCatalog(options.expansion);
    if (cached) return cached;
    if (options.catalog && options.catalog.length > 0) return options.catalog;
    try {
      return await catalog.fetchFullCatalog(options.expansion);
    } catch (error) {
      if (!options.silent) console.error('[Brimvale] Catalogue unavailable for the scan:', error);
      return [];
    }
  }

  async function run(gameDir: string, options: ScanOptions): Promise<InstalledMap> {
    const silent = Boolean(options.silent);
    options.setScanning?.(true);
    try {
      return await scan(gameDir, options, silent);
    } catch (error) {
      console.error('Error checking installed addons:', error);
      if (!silent) deps.toast(deps.t('toasts.failedToRefreshInstalled'), 'error');
      return {};
    } finally {
      options.setScanning?.(false);
    }
  }

  async function scan(gameDir: string, options: ScanOptions, silent: boolean): Promise<InstalledMap> {
    // 1. What is being installed counts as installed.
    const jobs = registry.jobsFor(gameDir);
    const installingIds = new Set(jobs.map((job) => String(job.addonId)));
    const installingFolders = new Set(jobs.flatMap((job) => job.folderNames.map(asciiLower)));
    const isInstalling = (record: CatalogAddon) => installingIds.has(String(record.id));

    // 2. The AddOns folder must lie inside the game folder.
    const { gameFolder, addonsDir } = await resolveCached(gameDir);
    if (!isPathInsideDirectory(addonsDir, gameFolder)) {
      console.error('Invalid game directory:', gameDir);
      if (!silent) deps.toast(deps.t('toasts.invalidGameDirectory'), 'error');
      return {};
    }

    // 3. Catalogue and folder scan together; the undo root beside AddOns is cleared meanwhile.
    const [, loaded, folderScan] = await Promise.all([
      deps.purgeStaleUndo(gameDir, addonsDir).catch((error: unknown) => {
        console.warn('[Brimvale] Could not purge stale undo batches:', error);
      }),
      loadCatalog(options),
      native.scanAddonFolderMetadata(addonsDir).then(readFolderScan, (error: unknown) => {
        if (isNotFound(error)) return readFolderScan({});
        throw error;
      }),
    ]);
    const records = [...loaded];
    if (loaded.length > 0) {
      catalog.storeFullCatalog(options.expansion, loaded);
      options.setCatalog?.(loaded);
    }

    // 4. Indexes (the same catalogue between scans is indexed once).
    const base = catalogIndexOf(loaded);
    const byId = new Map(base.byId);
    const byMain = new Map(base.byMain);
    const index = (record: CatalogAddon) => addToIndex({ byId, byMain }, record);
    const lookup = (id: number) => byId.get(id);

    const metaOf = new Map<string, AddonMetadata>();
    for (const [folder, record] of folderScan.records) {
      if (record.content !== null) metaOf.set(folder, parseMetadata(record.content));
    }

    // 5. Ids named by metadata files that the catalogue lacks.
    if (records.length > 0) {
      const wanted = [
        ...new Set(
          [...metaOf.values()]
            .filter((meta) => !isRepositoryForm(meta) && !isLegacyRepositoryForm(meta) && meta.id)
            .map((meta) => meta.id as number),
        ),
      ].filter((id) => !byId.has(id) && !catalog.isKnownMissing(options.expansion, id));
      await mapLimit(wanted.slice(0, MAX_INDIVIDUAL_FETCHES), INDIVIDUAL_FETCH_PARALLEL, async (id) => {
        try {
          const record = await catalog.fetchAddonById(options.expansion, id);
          if (record && !byId.has(record.id)) {
            index(record);
            records.push(record);
          }
        } catch (error) {
          if (!silent) console.warn(`[Brimvale] Could not fetch addon ${id}:`, error);
        }
      });
    }

    // 6. Fingerprints repository imports recorded, by repository address.
    const repoPrints = new Map<string, string>();
    for (const meta of metaOf.values()) {
      if (meta.repoUrl && meta.gitFingerprint && !repoPrints.has(asciiLower(meta.repoUrl))) {
        repoPrints.set(asciiLower(meta.repoUrl), meta.gitFingerprint);
      }
    }

    const present = folderScan.folders;
    const presentLower = new Set(present.map(asciiLower));
    const isPresent = (name: string) => presentLower.has(asciiLower(name));
    const tocVersionOf = (folder: string) => folderScan.records.get(folder)?.tocVersion ?? '1.0.0';
    const metadataPathOf = (folder: string) =>
      folderScan.records.get(folder)?.brimvaleFile ||
      native.pathJoin(addonsDir, folder, metadataFileName(folder));

    const entries: InstalledMap = {};
    const viaOwnMain = new Map<string, boolean>();
    const writes: { folder: string; path: string; content: string }[] = [];
    const ambiguities: Ambiguity[] = [];
    const skipped = new Set((options.skippedAddonFolders ?? []).map(asciiLower));

    // Hundreds of folders against hundreds of entries: folder lists and family roots are
    // worked out once per record, and what the entries hold is kept in indexes.
    const foldersMemo = new Map<CatalogAddon, string[]>();
    const foldersOf = (record: CatalogAddon) => {
      let list = foldersMemo.get(record);
      if (!list) {
        list = folderNamesOf(record);
        foldersMemo.set(record, list);
      }
      return list;
    };
    const rootMemo = new Map<CatalogAddon, number>();
    const rootOf = (record: CatalogAddon) => {
      let root = rootMemo.get(record);
      if (root === undefined) {
        root = variationRootOf(record, lookup);
        rootMemo.set(record, root);
      }
      return root;
    };
    const keysByFolder = new Map<string, Set<string>>();
    const keysByRoot = new Map<number, Set<string>>();
    const track = <K>(map: Map<K, Set<string>>, value: K, key: string, add: boolean) => {
      let set = map.get(value);
      if (!set) {
        set = new Set();
        map.set(value, set);
      }
      if (add) set.add(key);
      else set.delete(key);
    };
    const indexEntry = (key: string, record: CatalogAddon, add: boolean) => {
      for (const name of foldersOf(record)) track(keysByFolder, asciiLower(name), key, add);
      track(keysByRoot, rootOf(record), key, add);
    };
    const takenBy = (folder: string): InstalledAddon | undefined => {
      for (const key of keysByFolder.get(asciiLower(folder)) ?? []) {
        const entry = entries[key];
        if (entry) return entry;
      }
      return undefined;
    };
    const keyById = new Map<number, string>();
    const removeEntry = (key: string) => {
      const entry = entries[key];
      if (!entry) return;
      indexEntry(key, entry, false);
      if (keyById.get(entry.id) === key) keyById.delete(entry.id);
      delete entries[key];
      viaOwnMain.delete(key);
    };

    function decorate(record: CatalogAddon, meta: AddonMetadata | undefined, folder: string): InstalledAddon {
      const base = record as Partial<InstalledAddon>;
      const listed = foldersOf(record);
      const missing = listed.filter((name) => !isPresent(name));
      const repoImport = Boolean(base.repoImport || record.custom_fields.repo_import);
      const repoUrl = String(record.custom_fields.repo_url ?? record.custom_fields.website_link ?? '');
      return {
        ...record,
        corrupted: missing.length > 0,
        missingFolders: missing,
        localVersion: base.customAddon ? 'Custom' : tocVersionOf(folder),
        storedFilename: meta?.filename,
        localGitFingerprint: meta?.gitFingerprint ?? (repoImport ? repoPrints.get(asciiLower(repoUrl)) : undefined),
        localGitRef: meta?.gitRef || base.localGitRef || gitRefOf(record) || undefined,
        localWordPressVersion: meta?.wordPressVersion ?? meta?.backendVersion,
        lastUpdatedAt: meta?.updatedAt,
        disableUpdates: Boolean(base.disableUpdates || meta?.disableUpdates),
        customAddon: Boolean(base.customAddon),
        repoImport,
      };
    }

    function conflictWinner(existingKey: string, existing: InstalledAddon, incoming: CatalogAddon, incomingViaMain: boolean) {
      if (isInstalling(existing) !== isInstalling(incoming)) return isInstalling(incoming) ? 'incoming' : 'existing';
      const existingParent = variationParentOf(existing) === null;
      const incomingParent = variationParentOf(incoming) === null;
      if (existingParent !== incomingParent) return incomingParent ? 'incoming' : 'existing';
      const existingViaMain = viaOwnMain.get(existingKey) ?? false;
      if (existingViaMain !== incomingViaMain) return incomingViaMain ? 'incoming' : 'existing';
      return 'existing';
    }

    function enter(key: string, record: CatalogAddon, meta: AddonMetadata | undefined, folder: string, viaMain: boolean) {
      const folders = foldersOf(record);
      for (const otherKey of [...(keysByRoot.get(rootOf(record)) ?? [])]) {
        const other = entries[otherKey];
        if (!other || other.id === record.id) continue;
        if (!foldersOf(other).some((name) => includesFolder(folders, name))) continue;
        if (conflictWinner(otherKey, other, record, viaMain) === 'existing') return;
        removeEntry(otherKey);
      }
      if (record.id) {
        const sameId = keyById.get(record.id);
        if (sameId !== undefined && sameId !== key) removeEntry(sameId);
      }
      removeEntry(key);
      const entry = decorate(record, meta, folder);
      entries[key] = entry;
      foldersMemo.set(entry, folders);
      rootMemo.set(entry, rootOf(record));
      indexEntry(key, entry, true);
      if (entry.id) keyById.set(entry.id, key);
      viaOwnMain.set(key, viaMain);
    }

    function catalogTwinOf(url: string): CatalogAddon | undefined {
      const parsed = parseGitHubUrl(url);
      if (!parsed) return undefined;
      const wanted = repoKey(parsed);
      return records.find((record) =>
        projectUrlsOf(record).some((candidate) => {
          const other = parseGitHubUrl(candidate);
          return other !== null && repoKey(other) === wanted;
        }),
      );
    }

    function repositoryRecord(folder: string, meta: AddonMetadata, listed: string[], primary: string): CatalogAddon {
      const url = meta.repoUrl ?? '';
      const record: CatalogAddon & Partial<InstalledAddon> = {
        id: meta.id ?? 0,
        title: meta.repoName || primary,
        featured_image: DEFAULT_IMAGE,
        custom_fields: {
          folder_list: listed.map((name) => [name, sameFolder(name, primary) ? '1' : '0']),
          version: tocVersionOf(folder),
          file: '',
          website_link: url,
          repo_url: url,
          repo_import: true,
          ...(meta.gitRef ? { git_ref: meta.gitRef } : {}),
        },
        disableUpdates: meta.disableUpdates,
        customAddon: false,
        repoImport: true,
        localGitRef: meta.gitRef,
      };
      const twin = catalogTwinOf(url);
      if (twin) {
        record.featured_image = twin.featured_image ?? DEFAULT_IMAGE;
        record.post_author = twin.post_author;
        record.author_id = twin.author_id;
        record.custom_fields.creator = twin.custom_fields.creator;
        record.custom_fields.iam_creator = twin.custom_fields.iam_creator;
        record.catalog_id = twin.id;
        record.catalogMatched = true;
      }
      return record;
    }

    // 7. Folders with a metadata ID first, then by name.
    const ordered = [...present].sort((a, b) => {
      const ia = metaOf.get(a)?.id != null ? 0 : 1;
      const ib = metaOf.get(b)?.id != null ? 0 : 1;
      return ia - ib || (a < b ? -1 : a > b ? 1 : 0);
    });

    for (const folder of ordered) {
      const meta = metaOf.get(folder);
      if (meta && isRepositoryForm(meta)) {
        const listed = meta.folders.filter(isSafeFolderName);
        const folders = listed.length > 0 ? listed : [folder];
        const primary = folders.find(isPresent) ?? folders[0] ?? folder;
        const known = meta.repoUrl ? repoPrints.get(asciiLower(meta.repoUrl)) : undefined;
        if (!meta.gitFingerprint && known) {
          writes.push({ folder, path: metadataPathOf(folder), content: appendLine(folderScan.records.get(folder)?.content ?? '', 'GitFingerprint', known) });
        }
        if (!sameFolder(primary, folder)) continue;
        enter(folders[0] as string, repositoryRecord(folder, meta, folders, primary), meta, folder, true);
        continue;
      }
      if (meta && isLegacyRepositoryForm(meta)) {
        const url = meta.gitHubUrl ?? '';
        const record: CatalogAddon & Partial<InstalledAddon> = {
          id: meta.id ?? 0,
          title: folder,
          featured_image: DEFAULT_IMAGE,
          custom_fields: {
            folder_list: [[folder, '1']],
            version: meta.wordPressVersion || meta.backendVersion || '1.0.0',
            file: '',
            website_link: url,
            repo_url: url,
            github_import: true,
            repo_import: true,
          },
          disableUpdates: meta.disableUpdates,
          customAddon: false,
          repoImport: true,
        };
        enter(folder, record, meta, folder, true);
        continue;
      }
      const known = meta?.id ? byId.get(meta.id) : undefined;
      if (meta?.customAddon && !known) {
        // The user's own copy stays listed when the catalogue is unreachable or dropped the addon.
        const listed = meta.folders.filter(isSafeFolderName);
        const custom: CatalogAddon & Partial<InstalledAddon> = {
          id: meta.id ?? 0,
          title: `${folder} (Custom)`,
          featured_image: DEFAULT_IMAGE,
          custom_fields: {
            folder_list: (listed.length > 0 ? listed : [folder]).map((name) => [name, sameFolder(name, folder) ? '1' : '0']),
            version: 'Custom',
            file: 'custom-addon',
          },
          disableUpdates: true,
          customAddon: true,
        };
        enter(folder, custom, meta, folder, true);
        continue;
      }
      if (meta && known) {
        const fileName = fileNameOf(known);
        if (!meta.filename && fileName) {
          writes.push({ folder, path: metadataPathOf(folder), content: appendLine(folderScan.records.get(folder)?.content ?? '', 'Filename', fileName) });
        }
        const viaMain = sameFolder(mainFolderOf(known) ?? '', folder);
        if (meta.customAddon) {
          const custom: CatalogAddon & Partial<InstalledAddon> = {
            ...known,
            title: `${folder} (Custom)`,
            custom_fields: { ...known.custom_fields, version: 'Custom', file: 'custom-addon' },
            disableUpdates: true,
            customAddon: true,
          };
          enter(folder, custom, meta, folder, viaMain);
        } else {
          enter(folder, { ...known, disableUpdates: meta.disableUpdates } as CatalogAddon, meta, folder, viaMain);
        }
        continue;
      }

      // Without a usable metadata file: match by main folder name.
      if (takenBy(folder)) continue;
      const seen = new Set<number>();
      const candidates = (byMain.get(asciiLower(folder)) ?? []).filter((record) => {
        if (seen.has(record.id)) return false;
        seen.add(record.id);
        const taken = foldersOf(record).some((name) => {
          const owner = takenBy(name);
          return owner !== undefined && owner.id !== record.id;
        });
        if (taken) return false;
        return (keysByRoot.get(rootOf(record))?.size ?? 0) === 0;
      });
      if (candidates.length === 0) continue;
      let chosen: CatalogAddon | undefined;
      if (candidates.length === 1) {
        chosen = candidates[0];
      } else {
        chosen = candidates.find(isInstalling);
        if (!chosen) {
          if (installingFolders.has(asciiLower(folder))) continue;
          if (skipped.has(asciiLower(folder)) || silent) {
            chosen = candidates[0];
          } else {
            ambiguities.push({ folder, candidates });
            continue;
          }
        }
      }
      if (!chosen) continue;
      const hasFile = folderScan.records.get(folder)?.content != null;
      if (!hasFile && !isInstalling(chosen) && !installingFolders.has(asciiLower(folder))) {
        writes.push({
          folder,
          path: native.pathJoin(addonsDir, folder, metadataFileName(folder)),
          content: scanMetadata({
            id: chosen.id,
            folders: folderNamesOf(chosen),
            filename: fileNameOf(chosen),
            updatedAt: new Date(deps.clock.now()).toISOString(),
          }),
        });
      }
      enter(folder, { ...chosen }, undefined, folder, true);
    }

    // 8. Early publication.
    if (!silent) {
      options.onMatchedAddons?.({ ...entries });
      await deps.yieldToPage();
    }

    // 9. Repairs, under the install lock, never into a folder an install is working on.
    if (writes.length > 0) {
      await deps.lock.run(async () => {
        const busy = new Set(registry.jobsFor(gameDir).flatMap((job) => job.folderNames.map(asciiLower)));
        await mapLimit(writes, METADATA_WRITE_PARALLEL, async (write) => {
          if (busy.has(asciiLower(write.folder))) return;
          try {
            await native.overwriteFile(write.path, write.content);
          } catch (error) {
            console.warn(`[Brimvale] Metadata repair of ${write.folder} failed:`, error);
          }
        });
      });
    }

    // 10. Ambiguities go to the page.
    if (!silent) options.onAmbiguities?.(ambiguities);

    // 11. Update checks.
    const fetchFingerprint = options.fetchFingerprint ?? deps.fingerprints;
    const repoTest = options.repoUpdateTest ?? ((entry: InstalledAddon) => deps.defaultUpdateTest(entry, options.expansion));
    const githubTest = options.githubUpdateTest ?? ((entry: InstalledAddon) => deps.defaultUpdateTest(entry, options.expansion));
    await mapLimit(Object.entries(entries), UPDATE_CHECK_PARALLEL, async ([key, entry]) => {
      try {
        if (entry.repoImport) {
          const url = parseGitHubUrl(String(entry.custom_fields.repo_url || entry.custom_fields.website_link || ''));
          if (!url) return;
          const prints = folderNamesOf(entry)
            .map((name) => metaOf.get(present.find((p) => sameFolder(p, name)) ?? name)?.gitFingerprint)
            .filter((value): value is string => Boolean(value));
          if (prints.length > 0) {
            const remote = await fetchFingerprint(url.owner, url.repo, entry.localGitRef ?? null);
            entry.repoNeedsUpdate = remote.value ? prints.some((value) => value !== remote.value) : await repoTest(entry);
          } else if (entry.localGitFingerprint) {
            entry.repoNeedsUpdate = await repoTest(entry);
          }
          return;
        }
        const url = parseGitHubUrl(String(entry.custom_fields.website_link ?? ''));
        if (!url || !entry.localGitFingerprint) return;
        const remote = await fetchFingerprint(url.owner, url.repo, entry.localGitRef ?? null);
        const moved = remote.value ? remote.value !== entry.localGitFingerprint : await githubTest(entry);
        if (moved) {
          entry.corrupted = true;
          entry.gitNeedsUpdate = true;
        }
      } catch (error) {
        console.warn(`Update check failed for ${key}`, error);
      }
    });

    return entries;
  }

  return {
    /** Scans one game directory; calls for a directory already being scanned share that scan. */
    scanInstalledAddons(gameDir: string, options: ScanOptions): Promise<InstalledMap> {
      const key = gameDirKey(gameDir);
      const shared = running.get(key);
      if (shared) return shared;
      const result = chain.then(() => run(gameDir, options));
      chain = result.catch(() => undefined);
      running.set(key, result);
      const forget = () => {
        if (running.get(key) === result) running.delete(key);
      };
      result.then(forget, forget);
      return result;
    },
  };
}
