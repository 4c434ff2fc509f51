import { beforeEach, describe, expect, it, vi } from 'vitest';
import { SILENT_JOB_PREFIX } from '@/lib/silentUpdaters';
import * as paths from '@/native/paths';
import { createClassicEngine, type ClassicNative, type Clock } from './classicEngine';
import { createClassicSilentUpdater } from './silentUpdates';
import type { CfAddon, CfFile } from './model';
import { cdnCandidates, collectAddonFiles, createCurseForgeService } from './service';
import { listInstalled, type TrackingRecord } from './tracking';

const GAME = '/games/wow';
const ADDONS = `${GAME}/Interface/AddOns`;
const TRACK = `${ADDONS}/.brimvale-classic`;

/** A fake clock: timers run when the test advances time. */
function fakeClock(start = Date.parse('2026-01-01T00:00:00Z')) {
  let now = start;
  const timers: { at: number; run: () => void; id: number }[] = [];
  let next = 0;
  const waits: number[] = [];
  const clock: Clock = {
    now: () => now,
    setTimer: (run, ms) => {
      waits.push(ms);
      timers.push({ at: now + ms, run, id: ++next });
      return next;
    },
    clearTimer: (id) => {
      const i = timers.findIndex((t) => t.id === id);
      if (i >= 0) timers.splice(i, 1);
    },
  };
  async function advance(ms: number) {
    const end = now + ms;
    for (;;) {
      await Promise.resolve();
      await new Promise((r) => setTimeout(r, 0));
      timers.sort((a, b) => a.at - b.at);
      const due = timers[0];
      if (!due || due.at > end) break;
      timers.shift();
      now = due.at;
      due.run();
    }
    now = end;
  }
  return { clock, advance, waits };
}

/** An in-memory game folder, CDN and CurseForge API. */
function fakeWorld() {
  const files = new Map<string, string>();
  const dirs = new Set<string>([GAME, `${GAME}/Interface`, ADDONS]);
  const archives = new Map<string, string[] | 'html'>();
  const curseforge = { files: new Map<number, CfFile[]>(), downloadUrl: new Map<string, string>(), failFiles: 0, emptyFiles: 0 };
  const downloads: string[] = [];
  const staged = new Map<string, string[]>();
  const childrenOf = (dir: string) => {
    const out = { files: [] as string[], directories: [] as string[] };
    for (const f of files.keys()) if (paths.pathDirname(f, '/') === dir) out.files.push(f.slice(dir.length + 1));
    for (const d of dirs) if (paths.pathDirname(d, '/') === dir && d !== dir) out.directories.push(d.slice(dir.length + 1));
    return out;
  };
  const native: ClassicNative & { call: (name: string, args: Record<string, unknown>) => Promise<unknown> } = {
    pathJoin: (...parts) => paths.pathJoin('/', ...parts),
    pathNormalize: (p) => paths.pathNormalize(p, '/'),
    resolveAddonsDir: async () => ADDONS,
    createFolder: async (d) => (dirs.add(d), null),
    createHiddenFolder: async (d) => (dirs.add(d), null),
    fileExists: async (p) => files.has(p) || dirs.has(p),
    readFile: async (p) => {
      const text = files.get(p);
      if (text === undefined) throw Object.assign(new Error(`missing ${p}`), { code: 'NOT_FOUND' });
      return text;
    },
    overwriteFile: async (p, data) => (files.set(p, String(data)), null),
    readDir: async (d) => childrenOf(d).directories,
    readDirAndFiles: async (d) => childrenOf(d),
    deleteFile: async (p) => {
      files.delete(p);
      for (const d of [...dirs]) if (d === p || d.startsWith(`${p}/`)) dirs.delete(d);
      for (const f of [...files.keys()]) if (f.startsWith(`${p}/`)) files.delete(f);
      return null;
    },
    downloadZipFromUrl: async (url, name) => {
      downloads.push(url);
      const served = archives.get(url);
      if (!served) throw new Error('Download failed: 404 Not Found');
      if (served === 'html') throw new Error('The server answered with a web page instead of a ZIP archive.');
      files.set(`/tmp/${name}`, JSON.stringify(served));
      return `/tmp/${name}`;
    },
    extractZip: async (zip, into) => {
      for (const folder of JSON.parse(files.get(zip) ?? '[]') as string[]) {
        dirs.add(`${into}/${folder}`);
        files.set(`${into}/${folder}/${folder}.toc`, `## Title: ${folder}\n## Version: ${zip}\n`);
      }
      return null;
    },
    stageAddonFoldersForUndo: async (dir, folders) => {
      const undoId = `undo-${staged.size + 1}`;
      staged.set(undoId, folders);
      for (const f of folders) await native.deleteFile(`${dir}/${f}`);
      return { undoId, folders };
    },
    restoreStagedAddonFolders: async (dir, undoId) => {
      const batch = staged.get(undoId);
      if (!batch) throw Object.assign(new Error('Undo batch not found'), { code: 'NOT_FOUND' });
      for (const f of batch) dirs.add(`${dir}/${f}`);
      staged.delete(undoId);
      return { restored: batch } as never;
    },
    purgeStagedAddonFolders: async (_dir, undoId) => (staged.delete(undoId), null) as never,
    purgeStaleAddonUndo: async (_dir, keep = []) => {
      for (const undoId of [...staged.keys()]) if (!keep.includes(undoId)) staged.delete(undoId);
      return null as never;
    },
    call: async (name, args) => {
      if (name === 'curseforge_addon_files') {
        if (curseforge.failFiles > 0) {
          curseforge.failFiles -= 1;
          throw new Error('CurseForge API error: 503 Service Unavailable');
        }
        if (curseforge.emptyFiles > 0) {
          curseforge.emptyFiles -= 1;
          return [];
        }
        const list = curseforge.files.get(Number(args.addonId)) ?? [];
        return args.gameVersion ? list.filter((f) => f.gameVersions?.includes(String(args.gameVersion))) : list;
      }
      if (name === 'curseforge_download_url') {
        const url = curseforge.downloadUrl.get(`${String(args.modId)}/${String(args.fileId)}`);
        if (!url) throw new Error('CurseForge API error: 403 Forbidden');
        return url;
      }
      throw new Error(`unexpected ${name}`);
    },
  };
  return { native, files, dirs, archives, curseforge, downloads };
}

function setup() {
  const world = fakeWorld();
  const time = fakeClock();
  const toasts: { message: string; type?: string; options?: { onAction?: () => void; onExpire?: () => void } }[] = [];
  const jobs = new Map<string, unknown>();
  const downloadIds: string[] = [];
  const service = createCurseForgeService(world.native as never, { cdnDomain: 'cdn.test', log: () => undefined });
  const engine = createClassicEngine({
    native: world.native,
    service,
    lock: { run: (section) => section() },
    registry: {
      register: (job) => {
        const key = `${job.gameDir}|${job.addonKey}`;
        if (jobs.has(key)) return { ok: false, reason: 'duplicate' };
        jobs.set(key, job);
        return { ok: true, key };
      },
      update: () => undefined,
      remove: (key) => void jobs.delete(key),
    },
    downloads: { addDownload: (id) => void downloadIds.push(id), updateDownload: () => undefined, removeDownload: () => undefined, completeDownload: () => undefined },
    toast: (message, type, options) => toasts.push({ message, type, options }),
    t: (key, params) => `${key}${params ? ` ${JSON.stringify(params)}` : ''}`,
    clock: time.clock,
    log: () => undefined,
  });
  const place = { gameDir: GAME, expansion: 'wotlk-classic', serverName: 'Realm' };
  return { ...world, ...time, toasts, engine, place, jobs, downloadIds };
}

const file = (id: number, releaseType: number, date: string, versions: string[], extra: Partial<CfFile> = {}): CfFile => ({
  id, releaseType, fileDate: date, gameVersions: versions, fileName: `Bags-${id}.zip`, displayName: `Bags ${id}`, downloadUrl: `https://dl.test/${id}.zip`, ...extra,
});
const addon: CfAddon = { id: 77, name: 'Bag Warden', slug: 'bag-warden', authors: [{ name: 'Ann' }] };

function tracked(s: ReturnType<typeof setup>, id: number): TrackingRecord {
  return JSON.parse(s.files.get(`${TRACK}/${id}.json`) ?? 'null') as TrackingRecord;
}

describe('service', () => {
  it('collects the addon files by id, skipping entries without an id or name', () => {
    const files = collectAddonFiles({
      latestFiles: [{ id: 5, fileName: 'a.zip' }, { id: 0, fileName: 'zero.zip' }, { id: 6 }],
      latestFilesIndexes: [{ fileId: 5, filename: 'dup.zip', gameVersion: '3.4.4' }, { fileId: 7, filename: 'b.zip', gameVersion: '3.4.3', releaseType: 2 }, { fileId: 8 }],
    });
    expect(files).toEqual([{ id: 5, fileName: 'a.zip' }, { id: 7, fileName: 'b.zip', displayName: 'b.zip', releaseType: 2, gameVersions: ['3.4.3'] }]);
  });

  it('tries the file address, the API answer, then the CDN addresses, without duplicates', async () => {
    const s = setup();
    s.curseforge.downloadUrl.set('77/4567', 'https://dl.test/4567.zip');
    const service = createCurseForgeService(s.native as never, { cdnDomain: 'cdn.test', log: () => undefined });
    const urls = await service.resolveDownloadUrls(77, file(4567, 1, '2024', [], { fileName: 'My Addon.zip', downloadUrl: 'https://dl.test/4567.zip' }));
    expect(urls).toEqual([
      'https://dl.test/4567.zip',
      'https://edge.cdn.test/files/4/567/My Addon.zip',
      'https://mediafilez.cdn.test/files/4/567/My Addon.zip',
      'https://media.cdn.test/files/4/567/My Addon.zip',
      'https://edge.cdn.test/files/4/567/My%20Addon.zip',
      'https://mediafilez.cdn.test/files/4/567/My%20Addon.zip',
    ]);
    expect(cdnCandidates(12005, 'a/b c.zip', 'x')[3]).toBe('https://edge.x/files/12/005/a/b%20c.zip');
  });
});

describe('install', () => {
  let s: ReturnType<typeof setup>;
  beforeEach(() => {
    s = setup();
  });

  it('installs the best file, writes the tracking file and lists the addon', async () => {
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4']), file(11, 3, '2024-09-01', ['3.4.4']), file(12, 1, '2024-05-01', ['3.3.5'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags', 'Bags_Options']);
    expect(await s.engine.install(addon, s.place)).toBe(true);
    const record = tracked(s, 77);
    expect(record).toMatchObject({ id: 77, fileId: 10, modules: ['Bags', 'Bags_Options'], gameVersions: ['3.4.4'], expansion: 'wotlk-classic', author: 'Ann', disableUpdates: false });
    expect(s.files.get(`${TRACK}/77.json`)).toContain('\n  "id": 77,');
    const listed = await s.engine.installed(s.place);
    expect(listed.map((e) => [e.id, e.title, e.corrupted])).toEqual([[77, 'Bag Warden', false]]);
  });

  it('retries empty answers with growing waits, then without the type filter', async () => {
    s.curseforge.emptyFiles = 5;
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags']);
    const done = s.engine.install(addon, s.place);
    await s.advance(60_000);
    expect(await done).toBe(true);
    expect(s.waits.slice(0, 4)).toEqual([5000, 7500, 11250, 16875]);
  });

  it('reports the last error after every attempt failed', async () => {
    s.curseforge.failFiles = 10;
    const done = s.engine.install({ ...addon, latestFiles: [] }, s.place);
    await s.advance(200_000);
    expect(await done).toBe(false);
    expect(s.toasts.at(-1)?.message).toContain('Failed to fetch addon files after 10 attempts: CurseForge API error: 503');
  });

  it('installs a file without downloadUrl through the API answer or the CDN', async () => {
    s.curseforge.files.set(77, [file(4567, 1, '2024-01-01', ['3.4.4'], { downloadUrl: null, fileName: 'Bags.zip' })]);
    s.archives.set('https://edge.cdn.test/files/4/567/Bags.zip', ['Bags']);
    expect(await s.engine.install(addon, s.place)).toBe(true);
    expect(s.downloads).toEqual(['https://edge.cdn.test/files/4/567/Bags.zip']);
    expect(tracked(s, 77).fileId).toBe(4567);
  });

  it('never overwrites an unreadable tracking file', async () => {
    s.files.set(`${TRACK}/77.json`, '{"id": 77, "fil');
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags']);
    expect(await s.engine.install(addon, s.place)).toBe(false);
    expect(s.files.get(`${TRACK}/77.json`)).toBe('{"id": 77, "fil');
    expect(s.downloads).toEqual([]);
  });

  it('a permission failure opens the permission dialog instead of a toast', async () => {
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags']);
    s.native.extractZip = async () => {
      throw Object.assign(new Error('Permission denied: AddOns'), { code: 'PERMISSION_DENIED' });
    };
    const onPermissionError = vi.fn();
    expect(await s.engine.install(addon, { ...s.place, onPermissionError })).toBe(false);
    expect(onPermissionError).toHaveBeenCalledTimes(1);
    expect(s.toasts).toEqual([]);
  });

  it('refuses a second job for the same addon and game folder', async () => {
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags']);
    const [a, b] = await Promise.all([s.engine.install(addon, s.place), s.engine.install(addon, s.place)]);
    expect([a, b].sort()).toEqual([false, true]);
    expect(s.downloads).toHaveLength(1);
  });
});

describe('updates and version changes', () => {
  async function installed(s: ReturnType<typeof setup>, files: CfFile[], fileId: number, folders = ['Bags']) {
    s.curseforge.files.set(77, files);
    for (const f of files) s.archives.set(String(f.downloadUrl), folders);
    s.curseforge.files.set(77, files.filter((f) => f.id === fileId));
    await s.engine.install(addon, s.place);
    s.curseforge.files.set(77, files);
    return (await s.engine.installed(s.place))[0]!;
  }

  it('an addon on an alpha updates to the newer alpha, not to the older release that sorts first', async () => {
    const s = setup();
    const entry = await installed(s, [file(10, 1, '2024-01-01', ['3.4.4']), file(20, 3, '2024-08-01', ['3.4.4']), file(21, 3, '2024-09-01', ['3.4.4'])], 20);
    const found = await s.engine.findUpdate(entry, s.place);
    expect(found?.id).toBe(21);
    expect(await s.engine.update(entry, s.place, found)).toBe(true);
    expect(tracked(s, 77).fileId).toBe(21);
  });

  it('a silent update files its download entry under the silent prefix, a manual one does not', async () => {
    const s = setup();
    await installed(s, [file(10, 1, '2024-01-01', ['3.4.4']), file(11, 1, '2024-02-01', ['3.4.4'])], 10);
    const silent = createClassicSilentUpdater(s.engine);
    const outcome = await silent({ name: 'Realm', expansion: 'wotlk-classic', gamePath: `${GAME}/Wow.exe`, gameFolder: GAME }, { aborted: () => false, yieldToPage: async () => undefined });
    expect(outcome).toEqual({ updated: ['Bag Warden'], failed: [] });
    expect(tracked(s, 77).fileId).toBe(11);
    expect(s.downloadIds).toHaveLength(2);
    expect(s.downloadIds[0]).toMatch(/^classic-77-/);
    expect(s.downloadIds[1]!.startsWith(`${SILENT_JOB_PREFIX}77-`)).toBe(true);
  });

  it('an update that downloads a web page leaves the installed version and its tracking file alone', async () => {
    const s = setup();
    const entry = await installed(s, [file(10, 1, '2024-01-01', ['3.4.4']), file(11, 1, '2024-02-01', ['3.4.4'])], 10);
    const before = s.files.get(`${TRACK}/77.json`);
    s.archives.set('https://dl.test/11.zip', 'html');
    expect(await s.engine.update(entry, s.place)).toBe(false);
    expect(s.files.get(`${TRACK}/77.json`)).toBe(before);
    expect(s.dirs.has(`${ADDONS}/Bags`)).toBe(true);
  });

  it('Update All updates each due addon in turn; one failure is reported at the end and the rest still update', async () => {
    const s = setup();
    await installed(s, [file(10, 1, '2024-01-01', ['3.4.4']), file(11, 1, '2024-02-01', ['3.4.4'])], 10);
    const meter: CfAddon = { id: 78, name: 'Meter' };
    s.curseforge.files.set(78, [file(20, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/20.zip', ['Meter']);
    await s.engine.install(meter, s.place);
    s.curseforge.files.set(78, [file(20, 1, '2024-01-01', ['3.4.4']), file(21, 1, '2024-02-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/21.zip', 'html');
    const entries = await s.engine.installed(s.place);
    const updates = new Map((await Promise.all(entries.map(async (e) => [e.id, await s.engine.findUpdate(e, s.place)] as const))).filter((pair): pair is readonly [number, CfFile] => pair[1] !== null));
    expect([...updates.keys()].sort()).toEqual([77, 78]);
    const done: number[] = [];
    await s.engine.updateAll(entries, updates, s.place, (id) => done.push(id));
    expect(done).toEqual([77, 78]);
    expect([tracked(s, 77).fileId, tracked(s, 78).fileId]).toEqual([11, 20]);
    expect(s.toasts.at(-1)?.message).toBe('classic.toasts.updateAllFailed');
  });

  it('the files of a version come from the next request when one fails; every request failing is reported', async () => {
    const s = setup();
    const entry = await installed(s, [file(10, 1, '2024-01-01', ['3.4.4']), file(11, 1, '2024-02-01', ['3.4.4'])], 10);
    s.curseforge.failFiles = 2;
    expect((await s.engine.findUpdate(entry, s.place))?.id).toBe(11);
    s.curseforge.failFiles = 3;
    expect(await s.engine.changeVersion(entry, '3.4.4', s.place)).toBe(false);
    expect(s.toasts.at(-1)?.message).toContain('Unable to fetch files for version 3.4.4. Please try again in a moment.');
  });

  it('a version change records the chosen version and file', async () => {
    const s = setup();
    const entry = await installed(s, [file(10, 1, '2024-01-01', ['3.4.3']), file(11, 1, '2024-02-01', ['3.4.4'])], 11);
    expect(await s.engine.changeVersion(entry, '3.4.3', s.place)).toBe(true);
    expect(tracked(s, 77)).toMatchObject({ fileId: 10, gameVersions: ['3.4.3'] });
  });
});

describe('delete with undo', () => {
  it('keeps folders another tracked addon lists and its tracking file; undo restores', async () => {
    const s = setup();
    s.curseforge.files.set(77, [file(10, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/10.zip', ['Bags', 'LibShared']);
    await s.engine.install(addon, s.place);
    const other: CfAddon = { id: 78, name: 'Meter' };
    s.curseforge.files.set(78, [file(20, 1, '2024-01-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/20.zip', ['Meter']);
    await s.engine.install(other, s.place);
    // The second install found LibShared already there; its record names it too.
    const otherRecord = { ...tracked(s, 78), modules: ['Meter', 'LibShared'] };
    s.files.set(`${TRACK}/78.json`, JSON.stringify(otherRecord));

    const entries = await s.engine.installed(s.place);
    const bags = entries.find((e) => e.id === 77)!;
    await s.engine.remove(bags, entries, s.place, async () => undefined);
    expect(s.dirs.has(`${ADDONS}/Bags`)).toBe(false);
    expect(s.dirs.has(`${ADDONS}/LibShared`)).toBe(true);
    expect(s.files.has(`${TRACK}/78.json`)).toBe(true);
    expect((await s.engine.installed(s.place)).map((e) => e.id)).toEqual([78]);

    // Opening My Addons again while Undo is on offer purges stale batches, not this one.
    await s.engine.purgeStaleUndo(s.place);
    s.toasts.at(-1)?.options?.onAction?.();
    await s.advance(10);
    expect(s.dirs.has(`${ADDONS}/Bags`)).toBe(true);
    expect(tracked(s, 77).id).toBe(77);
    expect((await s.engine.installed(s.place)).map((e) => e.id).sort()).toEqual([77, 78]);
  });
});

describe('tracking files cut short', () => {
  const record = (id: number, fileId: number) => JSON.stringify({ id, name: `A${id}`, modules: ['Kept'], installDate: '2025-01-01T00:00:00Z', fileId });
  const torn = (text: string) => text.slice(0, 20);

  it.each<[string, string | undefined, string | undefined, number | null]>([
    ['a torn file is read from the complete copy beside it', torn(record(1, 11)), record(1, 12), 12],
    ['only the copy: the first write stopped before the file', undefined, record(1, 12), 12],
    ['a torn copy beside a whole file: the file', record(1, 11), torn(record(1, 12)), 11],
    ['both torn: unreadable, not listed', torn(record(1, 11)), torn(record(1, 12)), null],
  ])('%s', async (_what, file, copy, fileId) => {
    const s = setup();
    s.dirs.add(TRACK);
    s.dirs.add(`${ADDONS}/Kept`);
    if (file !== undefined) s.files.set(`${TRACK}/1.json`, file);
    if (copy !== undefined) s.files.set(`${TRACK}/1.json.next`, copy);
    const listed = await s.engine.installed(s.place);
    expect(listed.map((e) => e.fileId)).toEqual(fileId === null ? [] : [fileId]);
  });

  it('an install over a torn file takes the record from the copy, and leaves one whole file', async () => {
    const s = setup();
    s.dirs.add(TRACK);
    s.dirs.add(`${ADDONS}/Bags`);
    s.files.set(`${TRACK}/77.json`, torn(record(77, 10)));
    s.files.set(`${TRACK}/77.json.next`, JSON.stringify({ ...JSON.parse(record(77, 10)), modules: ['Bags'], disableUpdates: true }));
    s.curseforge.files.set(77, [file(11, 1, '2024-02-01', ['3.4.4'])]);
    s.archives.set('https://dl.test/11.zip', ['Bags']);
    expect(await s.engine.install(addon, s.place)).toBe(true);
    expect(tracked(s, 77)).toMatchObject({ fileId: 11, disableUpdates: true, installDate: '2025-01-01T00:00:00Z' });
    expect(s.files.has(`${TRACK}/77.json.next`)).toBe(false);
  });

  it('deleting removes the copy too, so the addon does not come back', async () => {
    const s = setup();
    s.dirs.add(TRACK);
    s.dirs.add(`${ADDONS}/Kept`);
    s.files.set(`${TRACK}/1.json`, record(1, 11));
    s.files.set(`${TRACK}/1.json.next`, record(1, 11));
    const [entry] = await s.engine.installed(s.place);
    await s.engine.remove(entry!, [entry!], s.place, async () => undefined);
    s.toasts.at(-1)?.options?.onExpire?.();
    expect(await s.engine.installed(s.place)).toEqual([]);
  });
});

describe('listing', () => {
  it('skips unreadable files, deletes records whose folders are gone unless they are fresh', async () => {
    const s = setup();
    const now = Date.parse('2026-01-01T00:00:00Z');
    s.dirs.add(TRACK);
    s.dirs.add(`${ADDONS}/Kept`);
    const record = (id: number, modules: string[], installDate: string) => JSON.stringify({ id, name: `A${id}`, modules, installDate });
    s.files.set(`${TRACK}/1.json`, record(1, ['Kept'], '2025-01-01T00:00:00Z'));
    s.files.set(`${TRACK}/2.json`, record(2, ['Gone'], '2025-01-01T00:00:00Z'));
    s.files.set(`${TRACK}/3.json`, record(3, ['Gone'], new Date(now - 5000).toISOString()));
    s.files.set(`${TRACK}/4.json`, 'not json');
    s.files.set(`${TRACK}/5.json`, record(6, ['Kept'], '2025-01-01T00:00:00Z'));
    const log = vi.fn();
    const listed = await listInstalled(s.native, ADDONS, { nowMs: now, log });
    expect(listed.map((e) => e.id)).toEqual([1]);
    expect([...s.files.keys()].filter((k) => k.startsWith(TRACK)).sort()).toEqual([`${TRACK}/1.json`, `${TRACK}/3.json`, `${TRACK}/4.json`, `${TRACK}/5.json`]);
    expect(log).toHaveBeenCalledTimes(2);
  });
});
