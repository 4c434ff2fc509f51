// The server address (realmlist, or the portal for legion clients): cleaning what the user
// typed or the files hold, reading it from a game folder and writing it back. The text
// functions are pure; the folder functions take the few file operations they need.
import { expansionOf } from './expansions';

/**
 * Locale folders of Data, in the order they are preferred. The launch in the core knows the
 * same twelve, so detection and launch agree on the folder.
 */
export const LOCALES = ['enUS', 'enGB', 'deDE', 'frFR', 'esES', 'esMX', 'ruRU', 'ptBR', 'itIT', 'koKR', 'zhCN', 'zhTW'] as const;

/** The bare address: without a leading "set realmlist " / "set portal " and surrounding double quotes. */
export function cleanRealmlist(value: string | null | undefined): string {
  let text = (value ?? '').trim();
  text = text.replace(/^set\s+(realmlist|portal)\s+/i, '').trim();
  if (text.length >= 2 && text.startsWith('"') && text.endsWith('"')) text = text.slice(1, -1).trim();
  else text = text.replace(/^"+|"+$/g, '').trim();
  return text;
}

/**
 * Only host names, IP addresses and a ":port" (a line break or a quote would add lines of
 * its own to realmlist.wtf or Config.wtf). The empty address is allowed: nothing is written.
 * The core's launch applies the same rule.
 */
export function isValidRealmlist(value: string): boolean {
  const text = value.trim();
  return text === '' || /^[A-Za-z0-9._\-:[\]]+$/.test(text);
}

function lines(text: string): string[] {
  return text.split(/\r?\n/);
}

const startsWithSet = (line: string, name: string) => new RegExp(`^\\s*set\\s+${name}\\s`, 'i').test(`${line} `);

function quoted(line: string): string {
  const match = /"([^"]*)"/.exec(line);
  return match ? (match[1] as string).trim() : '';
}

/** The portal of a Config.wtf text (legion): the quoted value of the first SET portal line. */
export function portalFromConfig(text: string): string {
  const line = lines(text).find((l) => /^\s*set portal\s/i.test(l));
  return line ? quoted(line) : '';
}

/** The realmlist of a realmlist.wtf text: the words after "set realmlist" on its first such line. */
export function realmlistFromFile(text: string): string {
  const line = lines(text).find((l) => /^\s*set\s+realmlist(\s|$)/i.test(l));
  if (!line) return '';
  return cleanRealmlist(line.trim().split(/\s+/).slice(2).join(' '));
}

/** mop's fallback: the quoted value of the SET realmlist line of Config.wtf. */
export function realmlistFromConfig(text: string): string {
  const line = lines(text).find((l) => startsWithSet(l, 'realmlist'));
  return line ? quoted(line) : '';
}

/** The locale folder among the entries of Data: the first one that is a known locale, in its own spelling. */
export function localeFolder(directories: readonly string[]): string | null {
  return directories.find((name) => LOCALES.some((code) => code.toLowerCase() === name.toLowerCase())) ?? null;
}

/** Replaces the first line the test accepts, or appends the line; lines joined with a line feed. */
export function replaceOrAppend(text: string | null, test: (line: string) => boolean, line: string): string {
  if (text === null || text === '') return line;
  const all = lines(text);
  const at = all.findIndex(test);
  if (at >= 0) all[at] = line;
  else {
    while (all.length > 0 && all[all.length - 1] === '') all.pop();
    all.push(line);
  }
  return all.join('\n');
}

export function portalLine(value: string): string {
  return `SET portal "${value}"`;
}

/** Config.wtf after a realmlist change: SET realmlist lines gone, the portal line set. */
export function configWithPortal(text: string | null, value: string, dropRealmlist: boolean): string {
  const kept = text === null ? null : lines(text).filter((l) => !(dropRealmlist && startsWithSet(l, 'realmlist'))).join('\n');
  return replaceOrAppend(kept, (l) => startsWithSet(l, 'portal'), portalLine(value));
}

export function realmlistFileWith(text: string | null, value: string): string {
  return replaceOrAppend(text, (l) => /^\s*set\s+realmlist(\s|$)/i.test(l), `set realmlist ${value}`);
}

/** The file operations realmlist detection and writing need (the native facade has them). */
export interface GameFiles {
  pathJoin: (...parts: string[]) => string;
  readDirAndFiles: (dir: string) => Promise<{ directories: string[]; files: string[] }>;
  readFile: (path: string) => Promise<string>;
  overwriteFile: (path: string, text: string) => Promise<unknown>;
}

async function readOrNull(files: GameFiles, path: string): Promise<string | null> {
  try {
    return await files.readFile(path);
  } catch {
    return null;
  }
}

async function localeDir(files: GameFiles, gameDir: string): Promise<string | null> {
  const data = files.pathJoin(gameDir, 'Data');
  try {
    const folder = localeFolder((await files.readDirAndFiles(data)).directories);
    return folder ? files.pathJoin(data, folder) : null;
  } catch {
    return null;
  }
}

/** The address the client's files hold now; '' when none is found. */
export async function detectRealmlist(files: GameFiles, gameDir: string, version: unknown): Promise<string> {
  const expansion = expansionOf(version);
  const config = files.pathJoin(gameDir, 'WTF', 'Config.wtf');
  if (expansion === 'legion') return portalFromConfig((await readOrNull(files, config)) ?? '');
  const locale = await localeDir(files, gameDir);
  const fromFile = locale ? realmlistFromFile((await readOrNull(files, files.pathJoin(locale, 'realmlist.wtf'))) ?? '') : '';
  if (fromFile || expansion !== 'mop') return fromFile;
  return realmlistFromConfig((await readOrNull(files, config)) ?? '');
}

/** Writes the address into the client's files; throws the file error of the write that failed. */
export async function writeRealmlist(files: GameFiles, gameDir: string, version: unknown, value: string): Promise<void> {
  const config = files.pathJoin(gameDir, 'WTF', 'Config.wtf');
  if (expansionOf(version) === 'legion') {
    await files.overwriteFile(config, configWithPortal(await readOrNull(files, config), value, false));
    return;
  }
  const locale = (await localeDir(files, gameDir)) ?? files.pathJoin(gameDir, 'Data', 'enUS');
  const realmlistPath = files.pathJoin(locale, 'realmlist.wtf');
  await files.overwriteFile(realmlistPath, realmlistFileWith(await readOrNull(files, realmlistPath), value));
  await files.overwriteFile(config, configWithPortal(await readOrNull(files, config), value, true));
}
