// The addon engine: one object per page that owns the caches, the install registry and lock,
// and offers every addon operation. Its dependencies are injected (engine deps), so the same
// engine runs under Vitest against a fake bridge and in the page against the core.
import { createCatalogAccess } from './detection/catalog';
import { InstallLock, realClock } from './concurrency';
import type { EngineDeps } from './deps';
import { createFingerprintCache } from './detection/fingerprints';
import { chooseBranch, parseGitHubUrl, type GitHubUrl } from './github';
import { createCatalogInstaller, type InstallOptions } from './engine/install';
import { createInstallRegistry } from './engine/installRegistry';
import type { CatalogAddon, InstalledAddon } from './model';
import { createRemoval } from './engine/removal';
import { createRepositoryInstaller } from './engine/repository';
import { ProgressRouter, UndoBatches, type AddonContext, type Runtime } from './engine/runtime';
import { createScanner, resolveAddonsDirOf, type ScanOptions } from './detection/scan';
import { createUpdater } from './engine/updates';

export type AddonEngine = ReturnType<typeof createAddonEngine>;

export function createAddonEngine(deps: EngineDeps) {
  const clock = deps.clock ?? realClock;
  const catalog = createCatalogAccess({ service: deps.service, clock });
  const fingerprintCache = createFingerprintCache({ github: deps.github, clock });
  const rt: Runtime = {
    native: deps.native,
    github: deps.github,
    service: deps.service,
    downloads: deps.downloads,
    t: deps.t,
    clock,
    lock: new InstallLock(),
    registry: createInstallRegistry({ clock, onSettled: deps.onInstallsSettled }),
    catalog,
    fingerprints: fingerprintCache.fetch,
    undo: new UndoBatches(),
    progress: new ProgressRouter(deps.onDownloadProgress),
    showToast: deps.toast,
  };

  const installer = createCatalogInstaller(rt);
  const repository = createRepositoryInstaller(rt);
  const updater = createUpdater(rt, installer, repository);
  const removal = createRemoval(rt, installer);

  /** The page's update test: the entry's ref (else the branch for the expansion) has moved. */
  async function defaultUpdateTest(entry: InstalledAddon, expansion: string): Promise<boolean> {
    try {
      const url: GitHubUrl | null = parseGitHubUrl(String(entry.custom_fields.repo_url || entry.custom_fields.website_link || ''));
      if (!url || !entry.localGitFingerprint) return false;
      const ref = entry.localGitRef || (await chooseBranch(rt.github, url, { expansion })).gitRef;
      const remote = await rt.fingerprints(url.owner, url.repo, ref);
      return Boolean(remote.value) && remote.value !== entry.localGitFingerprint;
    } catch {
      return false;
    }
  }

  const scanner = createScanner({
    native: rt.native,
    catalog,
    registry: rt.registry,
    lock: rt.lock,
    fingerprints: rt.fingerprints,
    toast: deps.toast,
    t: deps.t,
    clock,
    yieldToPage: deps.yieldToPage ?? (() => new Promise((resolve) => setTimeout(resolve, 0))),
    purgeStaleUndo: removal.purgeStaleUndo,
    defaultUpdateTest,
  });

  return {
    registry: rt.registry,
    lock: rt.lock,
    catalog,

    // catalogue
    fetchCatalogPage: catalog.fetchCatalogPage,
    fetchFullCatalog: catalog.fetchFullCatalog,
    /** The addons page opened for a server, or switched expansion. */
    clearCatalogCaches: (expansion?: string) => catalog.clear(expansion),
    fetchFingerprint: rt.fingerprints,
    forgetFingerprints: fingerprintCache.forget,

    // detection
    scanInstalledAddons: (gameDir: string, options: ScanOptions) => scanner.scanInstalledAddons(gameDir, options),
    resolveAddonsDir: (gameDir: string) => resolveAddonsDirOf(rt.native, gameDir),

    // installs and updates
    installAddon: (record: CatalogAddon, options: InstallOptions, ctx: AddonContext) => installer.installAddon(record, options, ctx),
    installFromRepository: repository.installFromRepository,
    updateFromRepository: repository.updateFromRepository,
    updateCatalogAddon: updater.updateCatalogAddon,
    updateAll: updater.updateAll,
    dueForUpdate: updater.dueEntries,
    chooseBranch: (url: string, options: { gitRef?: string; preferredRef?: string; expansion?: string }) => {
      const parsed = parseGitHubUrl(url);
      if (!parsed) return Promise.reject(new Error(deps.t('toasts.invalidGithubUrl')));
      return chooseBranch(rt.github, parsed, options);
    },

    // removal and settings
    deleteAddon: removal.deleteAddon,
    deleteWithUndo: removal.deleteWithUndo,
    foldersOfAddon: removal.foldersOf,
    leaveDirectory: removal.leaveDirectory,
    switchVariation: removal.switchVariation,
    markAsCustom: removal.markAsCustom,
    toggleUpdates: removal.toggleUpdates,
  };
}
