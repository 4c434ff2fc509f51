// Page flows in the real window under Xvfb, through WebDriver (webdriver.mjs): guest entry,
// written once in flows.mjs for browser mode and run here unchanged, then a restart of the
// program that must come back in guest mode; and a guest's server launched from its page
// (the client is the Wine stand-in), and an addon installed from its Browse tab.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { addonsPageFlow, classicInstallFlow, guestEntryFlow, launchServerFlow, settingsFlow, waitForHash } from './flows.mjs';
import { artifacts, binary, makeHome, removeHome } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';
import { startWindowDriver, windowDriver } from './webdriver.mjs';

const fakeWine = process.env.BRIMVALE_FAKE_WINE;
let services, home, driver;

before(async () => {
  services = await startServices();
  home = makeHome();
  mkdirSync(artifacts, { recursive: true });
  driver = await startWindowDriver({ binary, env: { HOME: home, BRIMVALE_CONFIG: services.configFile, WINE: fakeWine } });
});

after(async () => {
  // Stand-in clients this file started.
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      const argv = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (argv[0] === fakeWine && argv.some((a) => a.startsWith(home))) process.kill(Number(entry), 'SIGKILL');
    } catch {
      // ended meanwhile
    }
  }
  await driver?.stop();
  await services?.stop();
  removeHome(home);
});

test('guest entry in the window, and guest mode after a restart of the program', async () => {
  let session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await guestEntryFlow(page);
    assert.equal(await page.evaluate(() => window.__brimvaleHost), 'gtk', 'the page runs in the window, over its own bridge');
    writeFileSync(join(artifacts, 'window-guest-settings.png'), await session.screenshot());
  } finally {
    await session.close();
  }

  session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await page.waitFor('sidenav');
    await waitForHash(page, /^#\/servers$/);
    writeFileSync(join(artifacts, 'window-guest-restarted.png'), await session.screenshot());
  } finally {
    await session.close();
  }
});

test('a guest launches a server from its page in the window', async () => {
  const game = join(home, 'game');
  execFileSync(process.execPath, [new URL('../../scripts/demo-game.mjs', import.meta.url).pathname, game]);
  const server = {
    s_id: 'srv-window', s_name: 'Window Realm', s_version: 'wotlk', s_path: join(game, 'Wow.exe'), s_dir: game,
    s_realmlist: 'logon.window-realm.localhost', s_image: 'public/default-image.jpg',
  };
  // The guest's list as the add dialog would have stored it, through the command line.
  const invoke = (name, args) => execFileSync(binary, ['--invoke', name, JSON.stringify(args)], { env: { PATH: process.env.PATH, HOME: home } });
  invoke('store_guest_session', { guestData: { servers: [server] } });
  invoke('set_guest_mode', { isGuest: true });

  const session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await launchServerFlow(page, 'Window Realm');
    assert.equal(readFileSync(join(game, 'Data', 'enUS', 'realmlist.wtf'), 'utf8'), 'set realmlist logon.window-realm.localhost\n');
    writeFileSync(join(artifacts, 'window-server-running.png'), await session.screenshot());
  } finally {
    await session.close();
  }
});

test('the addons page of the server installs an addon from Browse in the window', async () => {
  const session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await page.waitFor('server-list');
    await page.waitFor('loading-screen', { state: 'detached' });
    await page.click('server-row');
    await page.waitFor('page-server');
    await addonsPageFlow(page, { search: 'Bag Sorter', title: 'Bag Sorter', version: '1.11.2' });
    assert.ok(readdirSync(join(home, 'game', 'Interface', 'AddOns')).includes('BagSorter'));
    writeFileSync(join(artifacts, 'window-addons-page.png'), await session.screenshot());
  } finally {
    await session.close();
  }
});

/**
 * Lays out a demo game in `folder` of the test home and stores a guest session holding one
 * server for it (through the core, as the page would); answers the game folder.
 */
function guestWithOneServer(folder, entry) {
  const game = join(home, folder);
  execFileSync(process.execPath, [new URL('../../scripts/demo-game.mjs', import.meta.url).pathname, game]);
  const server = {
    s_path: join(game, 'Wow.exe'), s_dir: game, s_realmlist: `logon.${entry.s_id}.localhost`, s_image: 'public/default-image.jpg', ...entry,
  };
  const invoke = (name, args) => execFileSync(binary, ['--invoke', name, JSON.stringify(args)], { env: { PATH: process.env.PATH, HOME: home } });
  invoke('store_guest_session', { guestData: { servers: [server] } });
  invoke('set_guest_mode', { isGuest: true });
  return game;
}

test('a guest clears the cache and switches silent updates on in the window', async () => {
  const game = guestWithOneServer('game-settings', { s_id: 'srv-settings', s_name: 'Settings Realm', s_version: 'wotlk' });
  writeFileSync(join(home, '.local', 'share', 'com.brimvale.app', 'addon-leftover.zip'), Buffer.alloc(2048));

  const session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await settingsFlow(page);
    const toc = readFileSync(join(game, 'Interface', 'AddOns', 'DemoBags', 'DemoBags.toc'), 'utf8');
    assert.match(toc, /## Version: 1\.3\.0/);
    writeFileSync(join(artifacts, 'window-settings-silent.png'), await session.screenshot());
  } finally {
    await session.close();
  }
});

test('a guest installs a CurseForge addon on a Classic server in the window', async () => {
  const game = guestWithOneServer('classic-game', { s_id: 'srv-classic-window', s_name: 'Classic Window Realm', s_version: 'wotlk-classic' });

  const session = await driver.newSession();
  try {
    const page = windowDriver(session);
    await classicInstallFlow(page, 'Classic Window Realm', 'Boss Timers Wotlk').catch(async (error) => {
      writeFileSync(join(artifacts, 'window-classic-failure.png'), await session.screenshot());
      throw error;
    });
    const record = JSON.parse(readFileSync(join(game, 'Interface', 'AddOns', '.brimvale-classic', '2204.json'), 'utf8'));
    assert.equal(record.fileId, 32042);
    assert.ok(existsSync(join(game, 'Interface', 'AddOns', 'BossTimersWotlk', 'BossTimersWotlk.toc')));
    writeFileSync(join(artifacts, 'window-classic-installed.png'), await session.screenshot());
  } finally {
    await session.close();
  }
});
