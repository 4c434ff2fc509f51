import { describe, expect, it } from 'vitest';
import {
  pathDirname,
  pathIsAbsolute,
  pathJoin,
  pathNormalize,
  pathRelative,
  pathShort,
  pathToStorage,
  sepFor,
  type PathSep,
} from './paths';

const WIN: PathSep = '\\';
const POSIX: PathSep = '/';

describe('pathNormalize', () => {
  it.each([
    [WIN, 'C:', 'C:\\'],
    [WIN, 'C:foo/bar', 'C:\\foo\\bar'],
    [WIN, 'C:/Games//WoW\\\\Interface', 'C:\\Games\\WoW\\Interface'],
    [WIN, '\\\\server\\share\\\\wow', '\\\\server\\share\\wow'],
    [WIN, '//server/share', '\\\\server\\share'],
    [POSIX, '/home//me\\games', '/home/me/games'],
    [POSIX, '//server//share', '//server/share'],
    [POSIX, '', ''],
  ])('%s %s -> %s', (sep, input, expected) => {
    expect(pathNormalize(input, sep)).toBe(expected);
  });
});

describe('pathJoin', () => {
  it('joins with one separator and drops empty parts', () => {
    expect(pathJoin(WIN, 'C:\\Games\\WoW\\', '\\Interface', 'AddOns')).toBe('C:\\Games\\WoW\\Interface\\AddOns');
    expect(pathJoin(POSIX, '/games/wow/', '', undefined, '/Interface/', 'AddOns')).toBe('/games/wow/Interface/AddOns');
    expect(pathJoin(POSIX, '/', 'games')).toBe('/games');
    expect(pathJoin(WIN, 'C:', 'WoW')).toBe('C:\\WoW');
  });

  it('does no ".." processing', () => {
    expect(pathJoin(POSIX, '/games', '../etc')).toBe('/games/../etc');
  });
});

describe('pathToStorage', () => {
  it('stores forward slashes whatever the platform', () => {
    expect(pathToStorage('C:\\Games\\\\WoW\\Wow.exe')).toBe('C:/Games/WoW/Wow.exe');
    expect(pathToStorage('D:wow')).toBe('D:/wow');
    expect(pathToStorage('/games//wow')).toBe('/games/wow');
  });

  it('keeps a network path a network path', () => {
    expect(pathToStorage('\\\\nas\\games\\WoW')).toBe('//nas/games/WoW');
    expect(pathNormalize(pathToStorage('\\\\nas\\games\\WoW'), WIN)).toBe('\\\\nas\\games\\WoW');
  });
});

describe('pathRelative', () => {
  it.each([
    [WIN, 'C:\\WoW', 'c:\\wow\\Interface', 'Interface'],
    [WIN, 'C:\\WoW\\', 'C:\\WoW\\Interface\\AddOns\\', 'Interface\\AddOns'],
    [WIN, 'C:\\WoW', 'D:\\Other', 'D:\\Other'],
    [WIN, 'C:\\WoW', 'c:/wow/', ''],
    [WIN, 'C:\\WoW', 'C:\\WoWClassic\\x', 'C:\\WoWClassic\\x'],
    [POSIX, '/games/wow', '/games/wow/Interface', 'Interface'],
    [POSIX, '/games/wow', '/srv/other', '/srv/other'],
  ])('%s base %s target %s -> %s', (sep, base, target, expected) => {
    expect(pathRelative(base, target, sep)).toBe(expected);
  });
});

describe('pathIsAbsolute, pathDirname, pathShort', () => {
  it.each([
    [WIN, 'C:\\WoW', true],
    [WIN, 'C:', true],
    [WIN, '\\\\server\\share', true],
    [WIN, 'WoW\\Interface', false],
    [POSIX, '/games', true],
    [POSIX, 'games/wow', false],
  ])('%s absolute(%s) = %s', (sep, input, expected) => {
    expect(pathIsAbsolute(input, sep)).toBe(expected);
  });

  it('takes the parent folder', () => {
    expect(pathDirname('C:\\WoW\\Wow.exe', WIN)).toBe('C:\\WoW');
    expect(pathDirname('C:\\Wow.exe', WIN)).toBe('C:\\');
    expect(pathDirname('/games/wow/Wow.exe', POSIX)).toBe('/games/wow');
    expect(pathDirname('/games', POSIX)).toBe('/');
    expect(pathDirname('Wow.exe', POSIX)).toBe('Wow.exe');
  });

  it('shortens to the last two segments', () => {
    expect(pathShort('C:\\Games\\WoW\\Interface\\AddOns\\', WIN)).toBe('Interface\\AddOns');
    expect(pathShort('/games/wow', POSIX)).toBe('games/wow');
    expect(pathShort('wow', POSIX)).toBe('wow');
  });
});

describe('sepFor', () => {
  it('uses the backslash on Windows only, guessing from the browser until the core answers', () => {
    expect(sepFor('windows')).toBe(WIN);
    expect(sepFor('linux', 'Windows NT 10.0')).toBe(POSIX);
    expect(sepFor(undefined, 'Mozilla/5.0 (Windows NT 10.0; Win64; x64) Win32')).toBe(WIN);
    expect(sepFor(undefined, 'Mozilla/5.0 (X11; Linux x86_64) Linux x86_64')).toBe(POSIX);
  });
});
