// A handle on the addon engine for the browser-mode end-to-end tests, until the addon pages
// drive it: `window.__brimvaleAddons`. Installed in browser mode only; it offers nothing the
// page's own scripts could not already do through the bridge.
import { toasts } from '@/components/toasts/toastStore';
import type { AddonContext } from '@/features/addons/engine/runtime';
import type { InstalledMap } from '@/features/addons/model';
import { folderNamesOf, titleOf } from '@/features/addons/model';
import { downloadsList } from '@/features/downloads/downloadsList';
import { getAddonEngine } from './addonEngine';

interface Operation<T> {
  value?: T;
  error?: { message: string; code?: string };
  toasts: { message: string; type: string }[];
}

declare global {
  interface Window {
    __brimvaleAddons?: ReturnType<typeof createHook>;
  }
}

function createHook() {
  const installed = new Map<string, InstalledMap>();
  const offers = new Map<string, () => Promise<boolean>>();
  const seen: { message: string; type: string }[] = [];
  toasts.store.subscribe((state, previous) => {
    for (const toast of state.toasts) {
      if (!previous.toasts.some((p) => p.id === toast.id)) seen.push({ message: toast.message, type: toast.type });
    }
  });

  async function context(gameDir: string, expansion: string): Promise<AddonContext> {
    const engine = await getAddonEngine();
    const refresh = async () => {
      const entries = await engine.scanInstalledAddons(gameDir, { expansion, silent: true });
      installed.set(gameDir, entries);
      return entries;
    };
    if (!installed.has(gameDir)) await refresh();
    return {
      gameDir,
      expansion,
      serverName: 'Stand-in Realm',
      get installed() {
        return installed.get(gameDir);
      },
      refresh,
    };
  }

  async function run<T>(work: () => Promise<T>): Promise<Operation<T>> {
    const from = seen.length;
    try {
      const value = await work();
      return { value, toasts: seen.slice(from) };
    } catch (error) {
      const e = error as { message?: string; code?: string };
      return { error: { message: String(e?.message ?? error), code: e?.code }, toasts: seen.slice(from) };
    }
  }

  async function record(expansion: string, id: number) {
    const engine = await getAddonEngine();
    const found = await engine.catalog.fetchAddonById(expansion, id);
    if (!found) throw new Error(`No addon ${id} in the ${expansion} catalogue`);
    return found;
  }

  const summary = (entries: InstalledMap) =>
    Object.fromEntries(
      Object.entries(entries).map(([key, e]) => [
        key,
        {
          id: e.id,
          title: titleOf(e),
          folders: folderNamesOf(e),
          localVersion: e.localVersion,
          corrupted: e.corrupted,
          missingFolders: e.missingFolders,
          repoImport: e.repoImport,
          repoNeedsUpdate: Boolean(e.repoNeedsUpdate),
          gitNeedsUpdate: Boolean(e.gitNeedsUpdate),
          localGitRef: e.localGitRef ?? null,
          localGitFingerprint: e.localGitFingerprint ?? null,
        },
      ]),
    );

  return {
    scan: (gameDir: string, expansion: string) =>
      run(async () => {
        const ctx = await context(gameDir, expansion);
        return summary((await ctx.refresh?.()) ?? {});
      }),

    /** A scan that asks GitHub again instead of answering from the fingerprint cache. */
    scanFresh: (gameDir: string, expansion: string) =>
      run(async () => {
        (await getAddonEngine()).forgetFingerprints();
        const ctx = await context(gameDir, expansion);
        return summary((await ctx.refresh?.()) ?? {});
      }),

    install: (gameDir: string, expansion: string, id: number, options: { reinstall?: boolean } = {}) =>
      run(async () => {
        const engine = await getAddonEngine();
        const ctx = await context(gameDir, expansion);
        return engine.installAddon(await record(expansion, id), { isReinstall: options.reinstall, skipConfirmation: true }, ctx);
      }),

    update: (gameDir: string, expansion: string, id: number) =>
      run(async () => {
        const engine = await getAddonEngine();
        return engine.updateCatalogAddon(await record(expansion, id), await context(gameDir, expansion));
      }),

    updateAll: (gameDir: string, expansion: string) =>
      run(async () => {
        const engine = await getAddonEngine();
        const ctx = await context(gameDir, expansion);
        return engine.updateAll((await ctx.refresh?.()) ?? {}, ctx);
      }),

    switchVariation: (gameDir: string, expansion: string, id: number) =>
      run(async () => {
        const engine = await getAddonEngine();
        const ctx = await context(gameDir, expansion);
        await ctx.refresh?.();
        return engine.switchVariation(await record(expansion, id), ctx, { confirmed: true });
      }),

    importRepository: (gameDir: string, expansion: string, url: string, options: { replace?: boolean; gitRef?: string } = {}) =>
      run(async () => {
        const engine = await getAddonEngine();
        return engine.installFromRepository(url, { replaceExistingFolders: options.replace, gitRef: options.gitRef }, await context(gameDir, expansion));
      }),

    updateRepository: (gameDir: string, expansion: string, key: string) =>
      run(async () => {
        const engine = await getAddonEngine();
        const ctx = await context(gameDir, expansion);
        const entry = ((await ctx.refresh?.()) ?? {})[key];
        if (!entry) throw new Error(`${key} is not installed`);
        return engine.updateFromRepository(entry, ctx);
      }),

    remove: (gameDir: string, expansion: string, key: string) =>
      run(async () => {
        const engine = await getAddonEngine();
        const ctx = await context(gameDir, expansion);
        const entry = ((await ctx.refresh?.()) ?? {})[key];
        if (!entry) throw new Error(`${key} is not installed`);
        const offer = await engine.deleteAddon(entry, ctx, { confirmedChildren: [] });
        if (!offer) return null;
        offers.set(offer.undoId, offer.undo);
        return { undoId: offer.undoId, folders: offer.folders };
      }),

    undo: (undoId: string) =>
      run(async () => {
        const undo = offers.get(undoId);
        if (!undo) throw new Error(`No undo offer ${undoId}`);
        return undo();
      }),

    leave: (gameDir: string) =>
      run(async () => {
        const engine = await getAddonEngine();
        await engine.leaveDirectory(gameDir);
        installed.delete(gameDir);
        return true;
      }),

    /** The engine itself, for the benchmark's timing loop. */
    engine: () => getAddonEngine(),

    downloads: () => {
      const state = downloadsList.store.getState();
      return { active: Object.values(state.downloads), finished: state.finished };
    },
  };
}

export function installAddonTestHook(target: Window): void {
  target.__brimvaleAddons ??= createHook();
}
