// The servers flow in browser mode, as a guest, against the sample game installation: add a
// server with the demo executable, reorder three servers, launch the client (a stand-in for
// Wine), end it, and read the session summary and the charts of all sessions.
//
// A play session counts from five minutes on. The program runs with a preloaded clock shift
// (tests/helpers/clock_shift.cpp) that reads an offset from a file, so the test moves the
// program's clocks ten minutes forward just before it ends the client, instead of waiting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { playwrightDriver, signInFlow, until, waitForHash } from './flows.mjs';
import { artifacts, invokeFromPage, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices, TEST_ACCOUNT } from './services_harness.mjs';

const clockShiftLib = process.env.BRIMVALE_CLOCK_SHIFT_LIB;
const fakeWine = process.env.BRIMVALE_FAKE_WINE;
const demoGameScript = fileURLToPath(new URL('../../scripts/demo-game.mjs', import.meta.url));

let services, home, serve, context, page, work, game, clockFile;

/** Process ids of stand-in clients started for this game. */
function clientPids() {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const argv = readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (argv[0] === fakeWine && argv.includes(join(game, 'Wow.exe'))) pids.push(Number(entry));
    } catch {
      // the process ended meanwhile
    }
  }
  return pids;
}

async function rowNames() {
  return page.getByTestId('server-name').allTextContents();
}

before(async () => {
  assert.ok(fakeWine && existsSync(fakeWine), 'BRIMVALE_FAKE_WINE names the Wine stand-in');
  assert.ok(clockShiftLib && existsSync(clockShiftLib), 'BRIMVALE_CLOCK_SHIFT_LIB names the clock shift');
  services = await startServices();
  home = makeHome();
  work = mkdtempSync(join(tmpdir(), 'brimvale-servers-'));
  game = join(work, 'game');
  execFileSync(process.execPath, [demoGameScript, game]);
  clockFile = join(work, 'clock-shift');
  writeFileSync(clockFile, '0\n');
  const answers = join(work, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: [join(game, 'Wow.exe')] }));
  ({ server: serve } = await startServe(home, {
    BRIMVALE_CONFIG: services.configFile,
    BRIMVALE_DIALOG_ANSWERS: answers,
    WINE: fakeWine,
    LD_PRELOAD: clockShiftLib,
    BRIMVALE_CLOCK_SHIFT_FILE: clockFile,
  }).then(async (started) => {
    context = await launchChromium(join(work, 'profile'), { viewport: { width: 1280, height: 800 } });
    page = context.pages()[0] ?? (await context.newPage());
    await page.goto(started.url);
    return started;
  }));
});

after(async () => {
  for (const pid of game ? clientPids() : []) process.kill(pid, 'SIGKILL');
  await context?.close();
  await stopServe(serve);
  await services?.stop();
  removeHome(home);
  removeHome(work);
});

test('a guest adds, reorders, launches and ends a server, and reads its sessions', async () => {
  try {
    await serversFlow();
  } catch (error) {
    await page.screenshot({ path: join(artifacts, 'servers-failure.png') }).catch(() => undefined);
    throw error;
  }
});

async function serversFlow() {
  const driver = playwrightDriver(page);
  await driver.waitFor('login-guest');
  await driver.click('login-guest');
  await driver.waitFor('servers-empty');
  await page.screenshot({ path: join(artifacts, 'servers-empty.png') });

  // Add the demo game.
  await driver.click('add-server');
  await driver.click('client-default');
  await driver.fill('server-name-input', 'Demo Realm');
  await driver.click('expansion-wotlk');
  await driver.click('choose-exe');
  await until(async () => (await driver.text('exe-check')).includes('This executable matches Wrath of the Lich King.'), 'the executable check');
  await page.screenshot({ path: join(artifacts, 'servers-add-dialog.png') });
  await driver.click('server-save');
  await driver.waitFor('server-added');
  await driver.click('server-continue');
  const hash = await waitForHash(driver, /^#\/server\/[0-9a-f-]{36}$/);
  await driver.waitFor('page-server');

  // Two more servers beside it, then the last one dragged to the top.
  const stored = await invokeFromPage(page, 'retrieve_guest_session');
  const servers = stored.result.guestData.servers;
  assert.equal(servers.length, 1);
  assert.equal(servers[0].s_realmlist, 'logon.example-realm.localhost', 'the realmlist was detected from the game');
  const other = (id, name) => ({ ...servers[0], s_id: id, s_name: name, s_path: '', s_dir: '' });
  const seeded = { ...stored.result.guestData, servers: [...servers, other('srv-b', 'Second'), other('srv-c', 'Third')] };
  assert.equal((await invokeFromPage(page, 'store_guest_session', { guestData: seeded })).result.success, true);
  await driver.click('nav-servers');
  await until(async () => (await rowNames()).length === 3, 'three rows');
  await page.screenshot({ path: join(artifacts, 'servers-list.png') });
  const rows = page.getByTestId('server-row');
  const from = await rows.nth(2).boundingBox();
  const to = await rows.nth(0).boundingBox();
  await page.mouse.move(from.x + 40, from.y + from.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 10; step += 1) await page.mouse.move(from.x + 40, from.y + from.height / 2 + ((to.y - from.y) * step) / 10);
  await page.mouse.up();
  await until(async () => {
    const answer = await invokeFromPage(page, 'retrieve_guest_session');
    return answer.result.guestData.servers.map((s) => `${s.s_name}:${s.s_order}`).join() === 'Third:0,Demo Realm:1,Second:2';
  }, 'the new order to be stored');
  await page.reload();
  await until(async () => (await rowNames()).join() === 'Third,Demo Realm,Second', 'the order after a reload');

  // Launch: the realmlist is written, the page sees the client running.
  writeFileSync(join(game, 'Data', 'enUS', 'realmlist.wtf'), 'set realmlist stale.localhost\n');
  await page.getByTestId('server-row').nth(1).click();
  await waitForHash(driver, new RegExp(`^${hash.replace(/[/#]/g, '\\$&')}$`));
  await until(async () => (await driver.text('launch-button')).includes('Launch'), 'the Launch button');
  await driver.click('launch-button');
  await until(async () => (await driver.text('launch-button')).includes('Restart game'), 'the running state', 30_000);
  assert.equal(readFileSync(join(game, 'Data', 'enUS', 'realmlist.wtf'), 'utf8'), 'set realmlist logon.example-realm.localhost\n');
  await page.screenshot({ path: join(artifacts, 'server-page-running.png') });

  // Ten minutes later (for the program's clocks) the client ends: the summary opens.
  writeFileSync(clockFile, '600\n');
  const pids = await until(() => clientPids(), 'the stand-in client');
  for (const pid of pids) process.kill(pid, 'SIGKILL');
  await driver.waitFor('session-summary', { timeout: 30_000 });
  assert.match(await driver.text('session-summary'), /You have been playing for (10|11) min\./);
  await page.screenshot({ path: join(artifacts, 'session-summary.png') });
  await page.keyboard.press('Escape');
  await until(async () => (await driver.text('launch-button')).includes('Launch'), 'the stopped state');

  // With a seeded history beside the recorded session, all sessions and their charts.
  const historyFile = join(game, 'GameSessions', 'sessions.json');
  const recorded = JSON.parse(readFileSync(historyFile, 'utf8'));
  assert.equal(recorded.length, 1);
  const day = (d, h, minutes, realmlist) => ({
    startTime: new Date(Date.UTC(2026, 0, d, h)).toISOString().replace(/\.\d+Z$/, '.000Z'),
    endTime: new Date(Date.UTC(2026, 0, d, h) + minutes * 60_000).toISOString().replace(/\.\d+Z$/, '.000Z'),
    durationMinutes: minutes,
    realmlist,
  });
  const history = [day(3, 18, 95, 'logon.example-realm.localhost'), day(4, 20, 130, 'eu.other-realm.localhost'), day(10, 17, 45, 'logon.example-realm.localhost'),
    day(12, 19, 200, 'logon.example-realm.localhost'), day(17, 21, 60, 'eu.other-realm.localhost'), day(24, 16, 75, ''), ...recorded];
  mkdirSync(join(game, 'GameSessions'), { recursive: true });
  writeFileSync(historyFile, JSON.stringify(history, null, 2));
  await driver.click('server-menu-button');
  await driver.click('menu-sessions');
  await driver.waitFor('sessions-all');
  assert.equal((await driver.text('sessions-total')).trim(), '10');
  await until(async () => (await page.locator('[data-testid="sessions-time-chart"] .recharts-bar-rectangle').count()) > 0, 'the weekly bars');
  await until(async () => (await page.locator('[data-testid="sessions-realm-chart"] .recharts-pie-sector').count()) === 3, 'three realmlist slices');
  assert.equal(await page.getByTestId('session-item').count(), 6);
  await driver.click('sessions-more');
  assert.equal(await page.getByTestId('session-item').count(), 7);
  await page.screenshot({ path: join(artifacts, 'sessions-all.png') });
  await driver.click('chart-monthly');
  await until(async () => (await page.locator('[data-testid="sessions-time-chart"] .recharts-line-curve').count()) === 1, 'the monthly line');
  await page.keyboard.press('Escape');
  await driver.waitFor('sessions-dialog', { state: 'detached' });

  // Edit: a value with a line break is refused; a typed "set realmlist" line is stored bare
  // and written to both files (Config.wtf's two SET realmlist lines go).
  writeFileSync(join(game, 'WTF', 'Config.wtf'), 'SET realmlist "a"\nSET locale "enUS"\nSET realmlist "b"\n');
  await driver.click('server-menu-button');
  await driver.click('menu-edit-server');
  await driver.waitFor('edit-server-dialog');
  await until(async () => (await driver.text('exe-check')).includes('This executable matches'), 'the stored file checked');
  await driver.fill('realmlist-input', 'x.localhost"\nSET accounttype "LK');
  await driver.waitFor('realmlist-invalid');
  assert.equal(await page.getByTestId('server-save').isDisabled(), true);
  await driver.fill('realmlist-input', 'set realmlist edited.example-realm.localhost');
  await page.screenshot({ path: join(artifacts, 'servers-edit-dialog.png') });
  await driver.click('server-save');
  await driver.waitFor('edit-server-dialog', { state: 'detached' });
  assert.equal(readFileSync(join(game, 'Data', 'enUS', 'realmlist.wtf'), 'utf8'), 'set realmlist edited.example-realm.localhost\n');
  assert.equal(readFileSync(join(game, 'WTF', 'Config.wtf'), 'utf8'), 'SET locale "enUS"\nSET portal "edited.example-realm.localhost"');
  const edited = (await invokeFromPage(page, 'retrieve_guest_session')).result.guestData.servers.find((s) => s.s_name === 'Demo Realm');
  assert.equal(edited.s_realmlist, 'edited.example-realm.localhost');

  // Game modifications: toggles write SET lines into Config.wtf.
  await driver.click('server-menu-button');
  await driver.click('menu-mods');
  await driver.waitFor('mods-dialog');
  await page.getByTestId('mod-ffxGlow').click();
  await until(() => readFileSync(join(game, 'WTF', 'Config.wtf'), 'utf8').includes('SET ffxGlow "1"'), 'the glow line');
  await page.getByTestId('mod-screenshotQuality').selectOption('highest');
  await until(() => readFileSync(join(game, 'WTF', 'Config.wtf'), 'utf8').includes('SET screenshotQuality "10"'), 'the screenshot line');
  await page.screenshot({ path: join(artifacts, 'servers-mods-dialog.png') });
  await page.keyboard.press('Escape');
  await driver.waitFor('mods-dialog', { state: 'detached' });

  // Clear All empties the history after its question.
  await driver.click('server-menu-button');
  await driver.click('menu-sessions');
  await driver.click('sessions-clear');
  await driver.click('confirm-ok');
  await driver.waitFor('sessions-empty');
  assert.equal(readFileSync(historyFile, 'utf8'), '[]');
}

test('a registered user pins, deletes and adds servers through the web service; a Classic entry has no launch', async () => {
  const userHome = makeHome();
  const answers = join(work, 'dialog-answers-registered.json');
  writeFileSync(answers, JSON.stringify({ open: [join(game, 'Wow.exe')] }));
  const started = await startServe(userHome, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_DIALOG_ANSWERS: answers });
  const userContext = await launchChromium(join(work, 'profile-registered'), { viewport: { width: 1280, height: 800 } });
  const userPage = userContext.pages()[0] ?? (await userContext.newPage());
  const names = () => userPage.getByTestId('server-name').allTextContents();
  try {
    await userPage.goto(started.url);
    const driver = playwrightDriver(userPage);
    await signInFlow(driver, TEST_ACCOUNT);
    await until(async () => (await names()).join() === 'Kezan,Nordrassil,Everlook Classic', 'the stand-in servers');

    // Pin from the row menu: the side navigation shows it.
    await userPage.getByTestId('server-row').nth(1).click({ button: 'right' });
    await driver.click('menu-pin');
    await until(async () => (await userPage.getByTestId('pinned-server').allTextContents()).join() === 'Nordrassil', 'the pinned server');
    assert.equal(await userPage.getByTestId('server-pinned').count(), 1);

    // Delete with its confirmation: the service drops it, and so does the pinned list.
    await userPage.getByTestId('server-row').nth(1).click({ button: 'right' });
    await driver.click('menu-delete');
    await driver.click('confirm-ok');
    await until(async () => (await names()).join() === 'Kezan,Everlook Classic', 'the list without the deleted server');
    await driver.waitFor('pinned-servers', { state: 'detached' });

    // Add: the id is checked with the service and the whole list is saved.
    await driver.click('add-server');
    await driver.click('client-default');
    await driver.fill('server-name-input', 'Demo Realm');
    await driver.click('expansion-wotlk');
    await driver.click('choose-exe');
    await until(async () => (await driver.text('exe-check')).includes('This executable matches'), 'the executable check');
    await driver.click('server-save');
    await driver.waitFor('server-added');
    const log = await services.requests();
    assert.ok(log.some((r) => r.path === '/wp-json/wp/v2/validate-server-id'), 'the id was checked');
    const saved = log.filter((r) => r.path === '/wp-json/wp/v2/users/update-meta').pop();
    const list = JSON.parse(Buffer.from(saved.bodyBase64, 'base64').toString('utf8')).meta.user_servers;
    assert.deepEqual(list.map((s) => s.s_name), ['Kezan', 'Everlook Classic', 'Demo Realm']);
    await driver.click('server-continue');
    await driver.waitFor('launch-button');

    // A Classic client: no launch, no Discover, no sessions or game modifications.
    await driver.click('nav-servers');
    await userPage.getByTestId('server-row').nth(1).click();
    await driver.waitFor('page-server');
    assert.match(await driver.text('server-badge'), /Classic VANILLA/);
    assert.equal(await userPage.getByTestId('launch-button').count(), 0);
    assert.equal(await userPage.getByTestId('tab-discover').count(), 0);
    await driver.click('server-menu-button');
    assert.equal(await userPage.getByTestId('menu-sessions').count(), 0);
    assert.equal(await userPage.getByTestId('menu-mods').count(), 0);
  } catch (error) {
    await userPage.screenshot({ path: join(artifacts, 'servers-registered-failure.png') }).catch(() => undefined);
    throw error;
  } finally {
    await userContext.close();
    await stopServe(started.server);
    removeHome(userHome);
  }
});
