// A fake core for the engine's tests: an in-memory file system with the core's file, archive,
// TOC, undo and GitHub commands, and calls that a test can hold open until it releases them
// (to force the worst interleavings), fail on demand, or watch.
import type { GithubFingerprint, GithubRepoInfo, RestoredUndo, StagedUndo } from '@/native/commands';
import { PageError } from '@/native/errors';
import * as paths from '@/native/paths';
import type { Clock } from '../concurrency';
import type { AddonNative, DownloadProgress } from '../deps';
import type { GithubAccess } from '../github';

export interface ZipEntry {
  name: string;
  data?: string;
}

type Node = { kind: 'dir'; mtime: number } | { kind: 'file'; data: string; mtime: number };

/** Archives the fake network serves: entries, or a fault. */
export type ServedArchive = ZipEntry[] | 'html' | 'truncated' | 'not-found';

export interface FakeRepo {
  defaultBranch: string;
  /** branch -> { sha, files } (files as archive entries without the wrapper folder) */
  branches: Record<string, { sha: string; files: ZipEntry[] }>;
}

interface Hold {
  name: string;
  match?: (args: unknown[]) => boolean;
  used: boolean;
  reached: Promise<void>;
  markReached: () => void;
  released: Promise<void>;
  release: () => void;
}

const INTERNAL = /^(\.__brimvale_trash__|\.__brimvale_writetest_)|^\.brimvale-(undo|classic|mods)$/i;

function err(code: string, message: string): PageError {
  return new PageError(message, { code });
}

function lower(value: string): string {
  return value.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

function byteOrder(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export class FakeClock implements Clock {
  private current = 1_700_000_000_000;
  private nextId = 1;
  private timers: { id: number; at: number; run: () => void }[] = [];

  now = (): number => this.current;

  setTimer = (run: () => void, ms: number): unknown => {
    const timer = { id: this.nextId++, at: this.current + Math.max(0, ms), run };
    this.timers.push(timer);
    return timer.id;
  };

  clearTimer = (timer: unknown): void => {
    this.timers = this.timers.filter((t) => t.id !== timer);
  };

  /** Moves time forward, running every timer that falls due, in order, with the page's work in between. */
  async advance(ms: number): Promise<void> {
    const target = this.current + ms;
    for (;;) {
      await settle();
      const due = this.timers.filter((t) => t.at <= target).sort((a, b) => a.at - b.at || a.id - b.id)[0];
      if (!due) break;
      this.timers = this.timers.filter((t) => t !== due);
      this.current = due.at;
      due.run();
    }
    this.current = target;
    await settle();
  }

  get pending(): number {
    return this.timers.length;
  }
}

/** Lets every promise chain that can move on do so. */
export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setImmediate(resolve));
}

export class FakeBridge implements AddonNative, GithubAccess {
  readonly nodes = new Map<string, Node>();
  readonly calls: { name: string; args: unknown[] }[] = [];
  readonly locked = new Set<string>();
  readonly served = new Map<string, ServedArchive>();
  readonly repos = new Map<string, FakeRepo>();
  private readonly zips = new Map<string, ZipEntry[]>();
  private readonly holds: Hold[] = [];
  private readonly failures: { name: string; error: unknown; match?: (args: unknown[]) => boolean }[] = [];
  private readonly progressHandlers = new Set<(event: DownloadProgress) => void>();
  private undoCounter = 0;

  constructor(
    readonly clock: FakeClock,
    readonly userData = '/home/user/.local/share/com.brimvale.app',
  ) {
    this.mkdirs(userData);
  }

  // ---- test controls -------------------------------------------------------------------

  /** The next call of `name` (matching `match`) waits until released. */
  hold(name: string, match?: (args: unknown[]) => boolean) {
    let markReached = () => undefined as void;
    let release = () => undefined as void;
    const hold: Hold = {
      name,
      match,
      used: false,
      reached: new Promise<void>((resolve) => (markReached = resolve)),
      markReached: () => markReached(),
      released: new Promise<void>((resolve) => (release = resolve)),
      release: () => release(),
    };
    this.holds.push(hold);
    return { reached: hold.reached, release: hold.release };
  }

  /** The next call of `name` (matching `match`) fails with `error`. */
  failNext(name: string, error: unknown, match?: (args: unknown[]) => boolean): void {
    this.failures.push({ name, error, match });
  }

  callsOf(name: string): unknown[][] {
    return this.calls.filter((c) => c.name === name).map((c) => c.args);
  }

  private async enter(name: string, args: unknown[]): Promise<void> {
    this.calls.push({ name, args });
    const hold = this.holds.find((h) => !h.used && h.name === name && (!h.match || h.match(args)));
    if (hold) {
      hold.used = true;
      hold.markReached();
      await hold.released;
    }
    const failure = this.failures.findIndex((f) => f.name === name && (!f.match || f.match(args)));
    if (failure >= 0) {
      const [entry] = this.failures.splice(failure, 1);
      throw entry?.error;
    }
  }

  emitProgress(event: DownloadProgress): void {
    for (const handler of this.progressHandlers) handler(event);
  }

  onDownloadProgress = (handler: (event: DownloadProgress) => void) => {
    this.progressHandlers.add(handler);
    return () => this.progressHandlers.delete(handler);
  };

  // ---- the in-memory file system ---------------------------------------------------------

  private norm(path: string): string {
    return paths.pathNormalize(path, '/').replace(/\/+$/, '') || '/';
  }

  private parent(path: string): string {
    return paths.pathDirname(path, '/');
  }

  private base(path: string): string {
    return path.slice(path.lastIndexOf('/') + 1);
  }

  mkdirs(path: string): void {
    const p = this.norm(path);
    if (p === '/') return;
    if (!this.nodes.has(p)) {
      this.mkdirs(this.parent(p));
      this.nodes.set(p, { kind: 'dir', mtime: this.clock.now() });
    }
  }

  writeText(path: string, data: string): void {
    const p = this.norm(path);
    this.mkdirs(this.parent(p));
    this.nodes.set(p, { kind: 'file', data, mtime: this.clock.now() });
  }

  /** Lays out files: { 'Bagger/Bagger.toc': '...' } below `root`. */
  layout(root: string, files: Record<string, string>): void {
    this.mkdirs(root);
    for (const [rel, data] of Object.entries(files)) {
      if (rel.endsWith('/')) this.mkdirs(`${root}/${rel}`);
      else this.writeText(`${root}/${rel}`, data);
    }
  }

  node(path: string): Node | undefined {
    return this.nodes.get(this.norm(path));
  }

  read(path: string): string | undefined {
    const node = this.node(path);
    return node?.kind === 'file' ? node.data : undefined;
  }

  children(path: string): string[] {
    const p = this.norm(path);
    const prefix = p === '/' ? '/' : `${p}/`;
    const names = new Set<string>();
    for (const key of this.nodes.keys()) {
      if (key.startsWith(prefix) && key !== p) names.add(key.slice(prefix.length).split('/')[0] as string);
    }
    return [...names].sort(byteOrder);
  }

  /** Every file below `path` with its text: the "byte for byte" view of a folder. */
  snapshot(path: string): Record<string, string> {
    const p = this.norm(path);
    const out: Record<string, string> = {};
    for (const [key, node] of this.nodes) {
      if (key.startsWith(`${p}/`)) out[key.slice(p.length + 1)] = node.kind === 'file' ? node.data : '<dir>';
    }
    return out;
  }

  private removeTree(path: string): void {
    const p = this.norm(path);
    for (const key of [...this.nodes.keys()]) if (key === p || key.startsWith(`${p}/`)) this.nodes.delete(key);
  }

  private copyTree(from: string, to: string): void {
    const f = this.norm(from);
    const t = this.norm(to);
    const node = this.nodes.get(f);
    if (!node) throw err('NOT_FOUND', `Source path does not exist: ${from}`);
    this.removeTree(t);
    this.mkdirs(this.parent(t));
    for (const [key, value] of [...this.nodes]) {
      if (key === f || key.startsWith(`${f}/`)) this.nodes.set(t + key.slice(f.length), { ...value });
    }
  }

  private findChildCi(dir: string, name: string, kind: 'dir' | 'file'): string | undefined {
    const hit = this.children(dir).find((child) => lower(child) === lower(name) && this.node(`${dir}/${child}`)?.kind === kind);
    return hit === undefined ? undefined : `${this.norm(dir)}/${hit}`;
  }

  private lockedBelow(path: string): boolean {
    const p = this.norm(path);
    return [...this.locked].some((l) => l === p || l.startsWith(`${p}/`));
  }

  // ---- AddonNative -----------------------------------------------------------------------

  getUserDataPath = (): string => this.userData;
  pathJoin = (...parts: (string | null | undefined)[]) => paths.pathJoin('/', ...parts);
  pathNormalize = (p: string | null | undefined) => paths.pathNormalize(p, '/');
  pathDirname = (p: string | null | undefined) => paths.pathDirname(p, '/');

  resolveAddonsDir = async (directoryPath: string): Promise<string> => {
    await this.enter('resolveAddonsDir', [directoryPath]);
    const game = this.norm(directoryPath);
    const iface = this.findChildCi(game, 'Interface', 'dir') ?? `${game}/Interface`;
    return this.findChildCi(iface, 'AddOns', 'dir') ?? `${iface}/AddOns`;
  };

  ensureAddonsFolder = async (directoryPath: string): Promise<null> => {
    await this.enter('ensureAddonsFolder', [directoryPath]);
    this.mkdirs(await this.resolveAddonsDir(directoryPath));
    return null;
  };

  fileExists = async (filePath: string): Promise<boolean> => {
    await this.enter('fileExists', [filePath]);
    return this.node(filePath) !== undefined;
  };

  readFile = async (filePath: string): Promise<string> => {
    await this.enter('readFile', [filePath]);
    const data = this.read(filePath);
    if (data === undefined) throw err('NOT_FOUND', `No such file or directory: ${filePath}`);
    return data;
  };

  private async write(name: string, filePath: string, data: unknown, overwrite: boolean): Promise<null> {
    await this.enter(name, [filePath, data]);
    if (!overwrite && this.node(filePath)) return null;
    if (this.lockedBelow(filePath)) throw err('PERMISSION_DENIED', `Permission denied: ${filePath}`);
    this.writeText(filePath, String(data));
    return null;
  }

  overwriteFile = (filePath: string, data: unknown) => this.write('overwriteFile', filePath, data, true);
  writeFile = (filePath: string, data: unknown) => this.write('writeFile', filePath, data, false);

  readDir = async (directoryPath: string): Promise<string[]> => {
    await this.enter('readDir', [directoryPath]);
    return this.children(directoryPath).filter((c) => !INTERNAL.test(c) && this.node(`${directoryPath}/${c}`)?.kind === 'dir');
  };

  readDirAndFiles = async (directoryPath: string) => {
    await this.enter('readDirAndFiles', [directoryPath]);
    const names = this.children(directoryPath).filter((c) => !INTERNAL.test(c));
    return {
      files: names.filter((c) => this.node(`${directoryPath}/${c}`)?.kind === 'file'),
      directories: names.filter((c) => this.node(`${directoryPath}/${c}`)?.kind === 'dir'),
    };
  };

  createFolder = async (directoryPath: string): Promise<null> => {
    await this.enter('createFolder', [directoryPath]);
    this.mkdirs(directoryPath);
    return null;
  };

  deleteFolder = async (targetPath: string): Promise<null> => {
    await this.enter('deleteFolder', [targetPath]);
    if (this.lockedBelow(targetPath)) {
      throw new PageError(`Failed to delete ${targetPath}: permission denied or protected.`, {
        code: 'EPERM',
        path: targetPath,
        blockerType: 'unknown',
      });
    }
    this.removeTree(targetPath);
    return null;
  };

  deleteFile = this.deleteFolder;

  copyFolder = async (sourcePath: string, destinationPath: string): Promise<null> => {
    await this.enter('copyFolder', [sourcePath, destinationPath]);
    this.copyTree(sourcePath, destinationPath);
    return null;
  };

  copyFile = this.copyFolder;

  getFileMtimeMs = async (filePath: string): Promise<number | null> => {
    await this.enter('getFileMtimeMs', [filePath]);
    return this.node(filePath)?.mtime ?? null;
  };

  downloadZipFromUrl = async (url: string, fileName: string, progressId?: string | number | null): Promise<string> => {
    await this.enter('downloadZipFromUrl', [url, fileName, progressId]);
    if (fileName.includes('..') || /[^A-Za-z0-9._-]/.test(fileName)) throw err('INVALID_PATH', 'Invalid ZIP file name.');
    const served = this.served.get(url) ?? 'not-found';
    if (served === 'not-found') throw err('IO_ERROR', 'Download failed: 404 Not Found');
    if (served === 'html') throw err('IO_ERROR', 'Download URL did not return a ZIP archive');
    const path = `${this.userData}/${fileName}`;
    if (progressId != null) this.emitProgress({ id: String(progressId), loaded: 10, total: 20, percent: 45 });
    this.writeText(path, `zip:${url}`);
    if (served === 'truncated') {
      this.zips.delete(path);
      this.writeText(path, 'PK\u0003\u0004truncated');
    } else {
      this.zips.set(path, served);
    }
    if (progressId != null) this.emitProgress({ id: String(progressId), loaded: 20, total: 20, percent: 90 });
    return path;
  };

  extractZip = async (zipPath: string, extractPath: string): Promise<null> => {
    await this.enter('extractZip', [zipPath, extractPath]);
    if (!this.node(zipPath)) throw err('ENOENT', `ZIP archive not found: ${zipPath}`);
    const entries = this.zips.get(this.norm(zipPath));
    if (!entries) throw err('IO_ERROR', 'Not a zip archive');
    this.mkdirs(extractPath);
    for (const entry of entries) {
      const parts = entry.name.split(/[\\/]/);
      if (entry.name.startsWith('/') || /^[A-Za-z]:/.test(entry.name) || parts.includes('..')) {
        throw err('ZIP_SLIP', 'Security Violation: Zip entry attempts path traversal outside AddOns folder.');
      }
      const target = `${this.norm(extractPath)}/${entry.name.replace(/\\/g, '/')}`;
      if (entry.name.endsWith('/')) this.mkdirs(target);
      else this.writeText(target, entry.data ?? '');
    }
    return null;
  };

  scanAddonFolderMetadata = async (addonsDir: string) => {
    await this.enter('scanAddonFolderMetadata', [addonsDir]);
    if (this.node(addonsDir)?.kind !== 'dir') throw err('NOT_FOUND', 'No such file or directory');
    const folders = this.children(addonsDir).filter(
      (c) => !c.startsWith('.') && !c.includes('..') && this.node(`${addonsDir}/${c}`)?.kind === 'dir',
    );
    const results = folders.map((folder) => {
      const folderPath = `${this.norm(addonsDir)}/${folder}`;
      const tocFile = this.findChildCi(folderPath, `${folder}.toc`, 'file') ?? `${folderPath}/${folder}.toc`;
      const brimvale =
        this.findChildCi(folderPath, `${folder}.brimvale`, 'file') ??
        (this.node(`${folderPath}/.brimvale`)?.kind === 'file' ? `${folderPath}/.brimvale` : undefined);
      const toc = this.read(tocFile);
      const version = toc === undefined ? null : tocLine(toc, '## Version:');
      return {
        folder,
        folderPath,
        tocFile,
        brimvaleFile: brimvale ?? `${folderPath}/${folder}.brimvale`,
        tocExists: toc !== undefined,
        brimvaleExists: brimvale !== undefined,
        tocVersion: version || '1.0.0',
        brimvaleContent: brimvale ? (this.read(brimvale) ?? null) : null,
      };
    });
    return { folders, results } as unknown as Record<string, Record<string, unknown>>;
  };

  readTitleFromToc = async (tocFilePath: string): Promise<string | null> => {
    await this.enter('readTitleFromToc', [tocFilePath]);
    const text = this.read(tocFilePath);
    if (text === undefined) throw err('NOT_FOUND', 'No such file');
    return tocLine(text, '## Title:')?.replace(/\|c[0-9a-f]{8}|\|r/gi, '').trim() || null;
  };

  readVersionFromToc = async (tocFilePath: string): Promise<string | null> => {
    await this.enter('readVersionFromToc', [tocFilePath]);
    const text = this.read(tocFilePath);
    if (text === undefined) throw err('NOT_FOUND', 'No such file');
    return tocLine(text, '## Version:');
  };

  updateTocVersion = async (addonPath: string, version: string): Promise<null> => {
    await this.enter('updateTocVersion', [addonPath, version]);
    const folder = this.base(this.norm(addonPath));
    const toc = this.findChildCi(addonPath, `${folder}.toc`, 'file') ?? `${this.norm(addonPath)}/${folder}.toc`;
    const text = this.read(toc);
    if (text === undefined) throw err('NOT_FOUND', `No such file or directory: ${toc}`);
    const line = text.split(/\r?\n/).find((l) => l.startsWith('## Version:') && l.length > 10);
    this.writeText(toc, line ? text.replace(line, `## Version: ${version}`) : `${text}\r\n## Version: ${version}`);
    return null;
  };

  detectLockedFiles = async (folderPath: string): Promise<string[]> => {
    await this.enter('detectLockedFiles', [folderPath]);
    return this.children(folderPath).filter((c) => this.locked.has(`${this.norm(folderPath)}/${c}`));
  };

  fixFilePermissions = async (filePath: string): Promise<null> => {
    await this.enter('fixFilePermissions', [filePath]);
    return null;
  };

  forceFixPermissions = async (folderPath: string): Promise<null> => {
    await this.enter('forceFixPermissions', [folderPath]);
    return null;
  };

  private undoRoot(addonsDir: string): string {
    return `${this.parent(this.norm(addonsDir))}/.brimvale-undo`;
  }

  stageAddonFoldersForUndo = async (addonsDir: string, folderNames: string[]): Promise<StagedUndo> => {
    await this.enter('stageAddonFoldersForUndo', [addonsDir, folderNames]);
    const names = [...new Set(folderNames.filter((n) => n && !n.startsWith('.') && !n.includes('..') && !/[\\/]/.test(n)))].sort(byteOrder);
    if (names.length === 0) throw err('INVALID_FOLDERS', 'No valid addon folders to stage');
    this.undoCounter += 1;
    const undoId = `${this.clock.now()}-${this.undoCounter}`;
    const batch = `${this.undoRoot(addonsDir)}/${undoId}`;
    const moved: string[] = [];
    for (const name of names) {
      const source = `${this.norm(addonsDir)}/${name}`;
      if (!this.node(source)) continue;
      if (this.lockedBelow(source)) {
        for (const back of moved.reverse()) this.move(`${batch}/${back}`, `${this.norm(addonsDir)}/${back}`);
        this.removeTree(batch);
        throw new PageError(`Cannot delete ${source}: the file is open or locked by another process.`, { code: 'ELOCKED', blockerType: 'locked' });
      }
      this.move(source, `${batch}/${name}`);
      moved.push(name);
    }
    if (moved.length === 0) throw err('NOT_FOUND', 'No addon folders were found to delete');
    return { undoId, folders: moved };
  };

  private move(from: string, to: string): void {
    this.copyTree(from, to);
    this.removeTree(from);
  }

  restoreStagedAddonFolders = async (addonsDir: string, undoId: string): Promise<RestoredUndo> => {
    await this.enter('restoreStagedAddonFolders', [addonsDir, undoId]);
    const batch = `${this.undoRoot(addonsDir)}/${undoId}`;
    const restored: string[] = [];
    const skipped: string[] = [];
    if (!this.node(batch)) return { restored, skipped };
    for (const name of this.children(batch)) {
      const target = `${this.norm(addonsDir)}/${name}`;
      if (this.node(target)) skipped.push(name);
      else {
        this.move(`${batch}/${name}`, target);
        restored.push(name);
      }
    }
    this.removeTree(batch);
    return { restored, skipped };
  };

  purgeStagedAddonFolders = async (addonsDir: string, undoId: string): Promise<null> => {
    await this.enter('purgeStagedAddonFolders', [addonsDir, undoId]);
    this.removeTree(`${this.undoRoot(addonsDir)}/${undoId}`);
    return null;
  };

  purgeStaleAddonUndo = async (addonsDir: string, keepIds: string[] = []): Promise<null> => {
    await this.enter('purgeStaleAddonUndo', [addonsDir, keepIds]);
    const root = this.undoRoot(addonsDir);
    for (const id of this.children(root)) {
      const stamp = Number(id.split('-')[0]);
      if (!keepIds.includes(id) || this.clock.now() - stamp > 30_000) this.removeTree(`${root}/${id}`);
    }
    return null;
  };

  undoBatches(addonsDir: string): string[] {
    return this.children(this.undoRoot(addonsDir));
  }

  // ---- GitHub ----------------------------------------------------------------------------

  private repo(owner: string, repo: string): FakeRepo {
    const found = this.repos.get(lower(`${owner}/${repo}`));
    if (!found) throw err('NOT_FOUND', 'GitHub repository was not found. Check the URL.');
    return found;
  }

  addRepo(owner: string, repo: string, definition: FakeRepo): void {
    this.repos.set(lower(`${owner}/${repo}`), definition);
  }

  inspectRepo = async (owner: string, repo: string): Promise<GithubRepoInfo> => {
    await this.enter('inspectRepo', [owner, repo]);
    const found = this.repo(owner, repo);
    return { owner, repo, defaultBranch: found.defaultBranch, branches: Object.keys(found.branches), tags: [] };
  };

  fingerprint = async (owner: string, repo: string, gitRef: string | null): Promise<GithubFingerprint> => {
    await this.enter('fingerprint', [owner, repo, gitRef]);
    const found = this.repo(owner, repo);
    const branch = found.branches[gitRef || found.defaultBranch];
    return { type: branch ? 'commit' : 'unknown', value: branch ? branch.sha.slice(0, 7) : (null as unknown as string) };
  };

  downloadZipball = async (owner: string, repo: string, gitRef: string | null): Promise<string> => {
    await this.enter('downloadZipball', [owner, repo, gitRef]);
    const found = this.repo(owner, repo);
    const ref = gitRef || found.defaultBranch;
    const branch = found.branches[ref];
    if (!branch) throw err('IO_ERROR', `GitHub download failed for ${owner}/${repo} at ${ref} (branch ${ref} was not found as a zip archive).`);
    const wrapper = `${owner}-${repo}-${branch.sha.slice(0, 7)}/`;
    const path = `${this.userData}/addon-${owner}-${repo}-${this.clock.now()}.zip`;
    this.writeText(path, `zip:${owner}/${repo}@${ref}`);
    this.zips.set(path, [{ name: wrapper }, ...branch.files.map((f) => ({ ...f, name: wrapper + f.name }))]);
    return path;
  };
}

function tocLine(text: string, key: string): string | null {
  const line = text.split(/\r?\n/).find((l) => l.startsWith(key));
  const value = line?.slice(key.length).trim();
  return value ? value : null;
}
