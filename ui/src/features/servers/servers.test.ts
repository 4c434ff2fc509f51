// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { PlaySession } from '@/native/commands';
import { readPinned, writePinned } from '@/lib/session/pinnedServers';
import { checkExecutable, type CheckInput } from './executableCheck';
import { backgroundPicture, expansionBadge, expansionLabel, posterPicture } from './expansions';
import { modState, readSetting, toggledValue, writeSetting } from './gameConfig';
import {
  cleanRealmlist,
  configWithPortal,
  detectRealmlist,
  isValidRealmlist,
  localeFolder,
  realmlistFileWith,
  realmlistFromFile,
  writeRealmlist,
  type GameFiles,
} from './realmlist';
import { initialTab, isWineMissing, resolveServer } from './serverPage';
import { addServer, loadServers, remapPinned, togglePin, uniqueServerId, withOrder } from './serverStore';
import { dateLocale, formatDuration, monthWeekKey, monthlySeries, realmlistSeries, totalHours, weeklySeries } from './sessionStats';

// The guest session in the core, as the facade answers for it.
const guestSession = vi.hoisted(() => ({ stored: [] as unknown[], retrieve: async (): Promise<unknown> => ({ success: false }) }));
vi.mock('@/native/native', () => ({
  whenNativeReady: async () => ({
    retrieveGuestSession: () => guestSession.retrieve(),
    storeGuestSession: async (data: unknown) => {
      guestSession.stored.push(data);
      return { success: true };
    },
  }),
}));

describe('executable check', () => {
  const base: CheckInput = { expansion: 'wotlk', kind: 'default', addonsFolder: true, answer: '3.3.5' };
  it.each<[string, Partial<CheckInput>, string, string, Record<string, string>?]>([
    ['3.3.5 for wotlk Default is valid', {}, 'success', 'matches', { expansion: 'Wrath of the Lich King' }],
    ['a "Version " prefix and blanks around the parts', { answer: 'Version 3. 3 .5.12340' }, 'success', 'matches'],
    ['3.4.3 for wotlk Default is the Classic client', { answer: '3.4.3' }, 'error', 'wrongClientType',
      { wrongClientType: 'Classic', expansion: 'Wrath of the Lich King', correctClientType: 'Default' }],
    ['3.3.5 for wotlk Classic is the Default client', { kind: 'classic' }, 'error', 'wrongClientType',
      { wrongClientType: 'Default', expansion: 'Wrath of the Lich King', correctClientType: 'Classic' }],
    ['2.4.3 for wotlk is another expansion', { answer: '2.4.3' }, 'error', 'otherExpansion',
      { detectedExpansion: 'Burning Crusade', selectedExpansion: 'Wrath of the Lich King' }],
    ['no version answer, Default', { answer: null }, 'error', 'notValidDefault'],
    ['no version answer, Classic', { answer: null, kind: 'classic' }, 'warning', 'notValidClassic'],
    ['a custom launcher, Default', { answer: 'Custom Launcher' }, 'error', 'customLauncherDefault'],
    ['a custom launcher, Classic', { answer: 'Custom Launcher', kind: 'classic' }, 'warning', 'customLauncherClassic'],
    ['the core reporting the missing folder', { answer: 'Missing Interface Folder' }, 'error', 'missingAddons'],
    ['a version in no range, Default', { answer: '6.2.0' }, 'error', 'noMatch'],
    ['a version in no range, Classic', { answer: '6.2.0', kind: 'classic' }, 'warning', 'unconfirmedClassic'],
    ['text that is no version', { answer: 'World of Warcraft' }, 'error', 'noMatch'],
    ['no expansion comes first', { expansion: null, addonsFolder: false, answer: null }, 'error', 'selectExpansionFirst'],
    ['a missing AddOns folder comes before the answer', { addonsFolder: false }, 'error', 'missingAddons'],
  ])('%s', (_label, change, status, key, params) => {
    const outcome = checkExecutable({ ...base, ...change });
    expect([outcome.status, outcome.key]).toEqual([status, key]);
    if (params) expect(outcome.params).toEqual(params);
    expect(outcome.confirmable === true).toBe(status === 'warning');
    expect(outcome.missingFolders === true).toBe(key === 'missingAddons');
  });
});

describe('expansions', () => {
  it('labels, badges and pictures, with "cataclysm", Classic keys and unknown keys', () => {
    expect([expansionLabel('cataclysm'), expansionBadge('tbc-classic'), expansionLabel('mists'), expansionLabel('')]).toEqual([
      'Cataclysm', 'TBC', 'mists', null,
    ]);
    expect([backgroundPicture('mop-classic'), posterPicture('whatever')]).toEqual([
      'public/bgs/expansion-mop.jpg', 'public/bgs/game-poster-wotlk.jpg',
    ]);
  });
});

describe('realmlist values', () => {
  it.each([
    ['set realmlist logon.example.org', 'logon.example.org', true],
    ['  SET portal "eu.example.org:3724"  ', 'eu.example.org:3724', true],
    ['"10.0.0.7"', '10.0.0.7', true],
    ['', '', true],
    ['x.org\nset realmlist evil.org', 'x.org\nset realmlist evil.org', false],
    ['x.org" SET accounttype "LK', 'x.org" SET accounttype "LK', false],
    ['two words', 'two words', false],
  ])('%j is stored as %j (valid: %s)', (typed, stored, valid) => {
    expect(cleanRealmlist(typed)).toBe(stored);
    expect(isValidRealmlist(cleanRealmlist(typed))).toBe(valid);
  });

  it('reads the address from the files', () => {
    expect(realmlistFromFile('# comment\nSET realmlist   logon.example.org\nset realmlist second\n')).toBe('logon.example.org');
    expect(realmlistFromFile('set realmlistx nope\n')).toBe('');
    expect(localeFolder(['Interface', 'frfr', 'enUS'])).toBe('frfr');
    expect(localeFolder(['Interface'])).toBeNull();
  });

  it('rewrites the files: one realmlist line, SET realmlist lines gone, the portal replaced or appended', () => {
    expect(realmlistFileWith('set realmlist old.org\nset patchlist x\n', 'new.org')).toBe('set realmlist new.org\nset patchlist x\n');
    expect(realmlistFileWith(null, 'new.org')).toBe('set realmlist new.org');
    expect(configWithPortal('SET realmlist "a"\nSET gxWindow "1"\nset realmlist "b"\nSET portal "old"', 'new.org', true)).toBe(
      'SET gxWindow "1"\nSET portal "new.org"',
    );
    expect(configWithPortal('SET locale "enUS"\n\n', 'new.org', false)).toBe('SET locale "enUS"\nSET portal "new.org"');
  });
});

// A game folder in memory, for detection and writing through the same operations the facade offers.
function memoryFiles(initial: Record<string, string>, dirs: Record<string, string[]>) {
  const files = new Map(Object.entries(initial));
  const api: GameFiles = {
    pathJoin: (...parts) => parts.join('/'),
    readDirAndFiles: async (dir) => ({ directories: dirs[dir] ?? [], files: [] }),
    readFile: async (path) => {
      const text = files.get(path);
      if (text === undefined) throw new Error(`missing ${path}`);
      return text;
    },
    overwriteFile: async (path, text) => files.set(path, text),
  };
  return { api, files };
}

describe('realmlist in a game folder', () => {
  it('detects by expansion: legion from the portal, mop falling back to Config.wtf, others from the locale file', async () => {
    const { api } = memoryFiles(
      { 'G/WTF/Config.wtf': 'SET portal "portal.org"\nSET realmlist "config.org"', 'G/Data/deDE/realmlist.wtf': 'set realmlist locale.org' },
      { 'G/Data': ['Interface', 'deDE'] },
    );
    expect(await detectRealmlist(api, 'G', 'legion')).toBe('portal.org');
    expect(await detectRealmlist(api, 'G', 'wotlk')).toBe('locale.org');
    const { api: bare } = memoryFiles({ 'G/WTF/Config.wtf': 'SET realmlist "config.org"' }, {});
    expect(await detectRealmlist(bare, 'G', 'mop')).toBe('config.org');
    expect(await detectRealmlist(bare, 'G', 'tbc')).toBe('');
  });

  it('writes the locale file and Config.wtf; a Config.wtf with two SET realmlist lines keeps neither', async () => {
    const { api, files } = memoryFiles(
      { 'G/WTF/Config.wtf': 'SET realmlist "a"\nSET realmlist "b"\nSET locale "enGB"', 'G/Data/enGB/realmlist.wtf': 'set realmlist old.org' },
      { 'G/Data': ['enGB'] },
    );
    await writeRealmlist(api, 'G', 'wotlk', 'new.org');
    expect(files.get('G/Data/enGB/realmlist.wtf')).toBe('set realmlist new.org');
    expect(files.get('G/WTF/Config.wtf')).toBe('SET locale "enGB"\nSET portal "new.org"');
    await writeRealmlist(api, 'G', 'legion', 'p.org');
    expect(files.get('G/WTF/Config.wtf')).toBe('SET locale "enGB"\nSET portal "p.org"');
  });
});

describe('session figures', () => {
  const at = (y: number, m: number, d: number, h = 12) => new Date(y, m - 1, d, h).toISOString();
  const session = (startTime: string, durationMinutes: number, realmlist = 'a.org'): PlaySession => ({
    startTime, endTime: startTime, durationMinutes, realmlist,
  });

  it.each([
    [new Date(2026, 0, 1), '2026-01-Week1'],
    [new Date(2026, 0, 7), '2026-01-Week1'],
    [new Date(2026, 0, 8), '2026-01-Week2'],
    [new Date(2026, 0, 31), '2026-01-Week5'],
    [new Date(2025, 11, 29), '2025-12-Week5'],
  ])('%s is in %s', (date, key) => expect(monthWeekKey(date)).toBe(key));

  it('adds hours per weekday Sunday first, per sorted month-week and per realmlist', () => {
    // 2026-01-04 is a Sunday, 2026-01-10 a Saturday.
    const sessions = [session(at(2026, 1, 10), 90), session(at(2026, 1, 4), 30), session(at(2026, 1, 4), 45, ''), session(at(2025, 12, 30), 6)];
    const weekly = weeklySeries(sessions);
    expect(weekly.map((d) => d.day)).toEqual(['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday']);
    expect(weekly.map((d) => d.hours)).toEqual([1.3, 0, 0.1, 0, 0, 0, 1.5]);
    expect(monthlySeries(sessions)).toEqual([
      { week: '2025-12-Week5', hours: 0.1 },
      { week: '2026-01-Week1', hours: 1.3 },
      { week: '2026-01-Week2', hours: 1.5 },
    ]);
    expect(realmlistSeries(sessions, 'none')).toEqual([{ name: 'a.org', hours: 2.1 }, { name: 'none', hours: 0.8 }]);
    expect(totalHours(sessions)).toBe(2);
  });

  it('reads durations and picks the date locale', () => {
    const templates = { short: '{{minutes}} min', long: '{{hours}}h {{minutes}}m' };
    expect([12.33, 59.6, 125].map((m) => formatDuration(m, templates))).toEqual(['12 min', '1h 0m', '2h 5m']);
    expect([dateLocale('bg', 'bg-BG'), dateLocale('de', 'de-DE')]).toEqual(['bg-BG', 'en-US']);
  });
});

describe('server list', () => {
  beforeEach(() => localStorage.clear());
  const servers = [{ s_id: 'a', s_name: 'A' }, { s_name: 'No id' }, { s_id: 'c', s_name: 'C' }];

  it('reordering three servers stores s_order 0, 1, 2 and keeps the pins on the same servers', () => {
    const pins = [
      { index: 2, s_id: 'c', name: 'C', logo: '' },
      { index: 1, s_id: null, name: 'No id', logo: '' },
    ];
    // The last server moves to the top: new order is old indexes 2, 0, 1.
    const order = [2, 0, 1];
    const moved = withOrder(order.map((i) => servers[i] as (typeof servers)[number]));
    expect(moved.map((s) => [s.s_name, s.s_order])).toEqual([['C', 0], ['A', 1], ['No id', 2]]);
    expect(remapPinned(pins, order, moved).map((p) => [p.name, p.index])).toEqual([['C', 0], ['No id', 2]]);
  });

  it('pins up to five servers and never stores a data URL logo', () => {
    const logo = 'data:image/png;base64,AAAA';
    for (let i = 0; i < 5; i += 1) expect(togglePin(true, { s_id: `s${i}`, s_name: `S${i}`, s_image: logo }, i)).toBe('pinned');
    expect(togglePin(true, { s_id: 's5' }, 5)).toBe('limit');
    expect(readPinned(localStorage, true).map((p) => p.logo)).toEqual(['', '', '', '', '']);
    expect(togglePin(true, { s_id: 's0' }, 0)).toBe('unpinned');
    expect(readPinned(localStorage, false)).toEqual([]);
    writePinned(localStorage, false, []);
  });

  it('resolves a route id by s_id, by the index of an entry without one, then by index', () => {
    expect(resolveServer(servers, 'c')?.s_name).toBe('C');
    expect(resolveServer(servers, '1')?.s_name).toBe('No id');
    expect(resolveServer(servers, '0')?.s_name).toBe('A');
    expect(resolveServer(servers, '3')).toBeNull();
    expect(resolveServer(servers, 'gone')).toBeNull();
  });

  it('draws a new id until the service calls it unique, five times at most', async () => {
    let n = 0;
    const draw = () => `id-${(n += 1)}`;
    expect(await uniqueServerId(async (id) => id === 'id-3', draw)).toBe('id-3');
    let asked = 0;
    await expect(uniqueServerId(async () => (asked += 1) < 0, draw)).rejects.toThrow();
    expect(asked).toBe(5);
  });

  it('picks the tab and reads launch failures', () => {
    expect([initialTab('discover', false), initialTab('discover', true), initialTab('nonsense', false)]).toEqual([
      'discover', 'myAddons', 'myAddons',
    ]);
    expect(isWineMissing(Object.assign(new Error('x'), { code: 'WINE_MISSING' }))).toBe(true);
    expect(isWineMissing(new Error('Wine is required to launch'))).toBe(true);
    expect(isWineMissing(new Error('Executable file not found.'))).toBe(false);
  });
});

describe('game modifications', () => {
  const config = 'SET gxWindow "1"\n  set ffxDeath "1"\nSET ffxGlowing "1"\nSET checkAddonVersion "0"\n';
  it('reads the four settings from their first SET line', () => {
    expect(readSetting(config, 'ffxGlow')).toBeNull();
    expect(modState(config)).toEqual({ ffxDeath: true, ffxGlow: false, screenshotHighest: false, allowOutdated: true });
  });
  it('writes a toggle in place or appends it, lines trimmed', () => {
    expect(writeSetting(config, 'ffxDeath', toggledValue('ffxDeath', true))).toBe(
      'SET gxWindow "1"\nSET ffxDeath "0"\nSET ffxGlowing "1"\nSET checkAddonVersion "0"',
    );
    expect(writeSetting('', 'screenshotQuality', toggledValue('screenshotQuality', false))).toBe('SET screenshotQuality "10"');
    expect(toggledValue('checkAddonVersion', true)).toBe('1');
  });
});

describe('guest list writes', () => {
  const guest = { id: 'guest', username: 'Guest', isGuest: true };
  const record = { s_name: 'N', s_version: 'wotlk', s_path: '/g/Wow.exe', s_dir: '/g', s_realmlist: '' };

  beforeEach(() => {
    guestSession.stored.length = 0;
  });

  it('starts a list only when there is no guest session, and never over one that could not be read', async () => {
    guestSession.retrieve = async () => ({ success: false, error: 'No guest session found' });
    await addServer(guest, { record, logo: null });
    expect((guestSession.stored[0] as { servers: unknown[] }).servers).toHaveLength(1);
    guestSession.retrieve = async () => {
      throw new Error('Decrypt failed');
    };
    await expect(addServer(guest, { record, logo: null })).rejects.toThrow('Decrypt failed');
    guestSession.retrieve = async () => ({ success: false, error: 'Guest session file is damaged' });
    await expect(addServer(guest, { record, logo: null })).rejects.toThrow('damaged');
    await expect(loadServers(guest)).rejects.toThrow('damaged');
    expect(guestSession.stored).toHaveLength(1);
  });
});
