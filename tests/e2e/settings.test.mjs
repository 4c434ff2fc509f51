// The settings page in browser mode, as a guest with two sample game installations: a Simple
// backup exported from the first server and imported into the second, the cache cleared with
// the freed size shown, and silent updates that update an outdated catalogue addon on disk,
// the second time only because the page's clock is moved past the update interval.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { artifacts, binary, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { until } from './flows.mjs';
import { startServices } from './services_harness.mjs';

const demoGameScript = fileURLToPath(new URL('../../scripts/demo-game.mjs', import.meta.url));

let services, home, work, serve, url, context, page, gameA, gameB, backup;

function server(id, name, game) {
  return {
    s_id: id, s_name: name, s_version: 'wotlk', s_path: join(game, 'Wow.exe'), s_dir: game,
    s_realmlist: `logon.${id}.localhost`, s_image: 'public/default-image.jpg',
  };
}

function tocVersion(game, folder) {
  const text = readFileSync(join(game, 'Interface', 'AddOns', folder, `${folder}.toc`), 'utf8');
  return /## Version: (.*)/.exec(text)?.[1]?.trim();
}

/** The demo's DemoBags as an older install left it: due for an update. */
function outdatedDemoBags(game) {
  const folder = join(game, 'Interface', 'AddOns', 'DemoBags');
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'DemoBags.toc'), '## Interface: 30300\r\n## Title: DemoBags\r\n## Version: 0.1\r\n');
  writeFileSync(join(folder, 'DemoBags.lua'), '-- DemoBags 0.1\n');
  writeFileSync(join(folder, 'DemoBags.brimvale'), 'ID: 3001\nFolders: DemoBags\nFilename: old.zip\nWordPressVersion: 0.1');
}

const toastTexts = () => page.getByTestId('toast').allTextContents();

async function openSettings(tab) {
  await page.evaluate((t) => (window.location.hash = `#/settings?tab=${t}`), tab);
  await page.getByTestId(`settings-tab-${tab}`).waitFor();
}

before(async () => {
  services = await startServices();
  home = makeHome();
  work = mkdtempSync(join(tmpdir(), 'brimvale-settings-'));
  gameA = join(work, 'first');
  gameB = join(work, 'second');
  for (const game of [gameA, gameB]) execFileSync(process.execPath, [demoGameScript, game]);
  // Settings of the first installation that the second one does not have.
  mkdirSync(join(gameA, 'WTF', 'Account', 'TESTER'), { recursive: true });
  writeFileSync(join(gameA, 'WTF', 'Account', 'TESTER', 'bindings-cache.wtf'), 'bind SHIFT-B OPENALLBAGS\n');
  writeFileSync(join(gameA, 'WTF', 'Config.wtf'), 'SET locale "enUS"\nSET gxWindow "0"\nSET realmName "First"\n');
  backup = join(work, 'saved', 'first-settings');
  const answers = join(work, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ save: [backup], open: [`${backup}.zip`] }));

  const invoke = (name, args) => execFileSync(binary, ['--invoke', name, JSON.stringify(args)], { env: { PATH: process.env.PATH, HOME: home } });
  invoke('store_guest_session', { guestData: { servers: [server('srv-first', 'First Realm', gameA), server('srv-second', 'Second Realm', gameB)] } });
  invoke('set_guest_mode', { isGuest: true });

  ({ server: serve, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_DIALOG_ANSWERS: answers }));
  context = await launchChromium(join(work, 'profile'), { viewport: { width: 1280, height: 800 } });
  page = context.pages()[0] ?? (await context.newPage());
  // The page's timers run on Playwright's clock, so the test can jump over the update interval.
  await page.clock.install();
  await page.goto(url);
  await page.getByTestId('sidenav').waitFor({ timeout: 30_000 });
});

after(async () => {
  await context?.close();
  await stopServe(serve);
  await services?.stop();
  removeHome(home);
  removeHome(work);
});

test('a Simple backup of the first server restores into the second', async () => {
  await openSettings('transfer');
  await page.getByTestId('transfer-export-open').click();
  await page.getByTestId('export-source').selectOption({ label: 'First Realm' });
  await page.getByTestId('export-type').selectOption('simple');
  await page.getByTestId('export-create').click();
  await until(async () => (await page.getByTestId('export-message').textContent().catch(() => ''))?.includes('Backup created successfully.'), 'the export');
  assert.ok(existsSync(`${backup}.zip`), 'the dialog answer got the .zip extension');
  await page.screenshot({ path: join(artifacts, 'settings-transfer-export.png') });

  await page.getByTestId('transfer-back').click();
  await page.getByTestId('transfer-import-open').click();
  await page.getByTestId('import-pick-file').click();
  await until(async () => (await page.getByTestId('import-file').textContent()) === `${backup}.zip`, 'the chosen file');
  await page.getByTestId('import-mode').selectOption('servers');
  await page.getByTestId('import-server').selectOption({ label: 'Second Realm' });
  await page.getByTestId('import-run').click();
  const message = await until(async () => {
    const text = await page.getByTestId('import-message').textContent().catch(() => '');
    return text?.startsWith('Setup imported') ? text : null;
  }, 'the import');
  assert.equal(message, 'Setup imported successfully. Restored 2 path(s).');
  assert.equal(readFileSync(join(gameB, 'WTF', 'Config.wtf'), 'utf8'), readFileSync(join(gameA, 'WTF', 'Config.wtf'), 'utf8'));
  assert.equal(readFileSync(join(gameB, 'WTF', 'Account', 'TESTER', 'bindings-cache.wtf'), 'utf8'), 'bind SHIFT-B OPENALLBAGS\n');
  // Simple leaves the addons alone.
  assert.equal(tocVersion(gameB, 'DemoBags'), '1.2.0');
  await page.screenshot({ path: join(artifacts, 'settings-transfer-import.png') });
});

test('clearing the cache shows the freed size', async () => {
  const userData = join(home, '.local', 'share', 'com.brimvale.app');
  writeFileSync(join(userData, 'addon-leftover.zip'), Buffer.alloc(3 * 1024));
  mkdirSync(join(userData, 'temp_silent_leftover'), { recursive: true });
  writeFileSync(join(userData, 'temp_silent_leftover', 'x.bin'), Buffer.alloc(1024));
  await openSettings('general');
  // Reading the size again: the page may have measured before the files were there.
  await page.getByTestId('settings-tab-about').click();
  await page.getByTestId('settings-tab-general').click();
  await until(async () => (await page.getByTestId('cache-size').textContent()) === '4.0 KB', 'the cache size');
  await page.getByTestId('clear-cache').click();
  await until(async () => (await toastTexts()).includes('Cleared 4.0 KB of cache.'), 'the cleared toast');
  await until(async () => (await page.getByTestId('cache-size').textContent()) === '0 B', 'the size after clearing');
  assert.ok(!existsSync(join(userData, 'addon-leftover.zip')));
  await page.screenshot({ path: join(artifacts, 'settings-general.png') });
  assert.ok(existsSync(`${backup}.zip`), 'the backup outside the data folder stays');
});

test('silent updates bring an outdated addon up to date, again after the interval', async () => {
  await openSettings('addons');
  assert.equal(await page.getByTestId('silent-interval').isDisabled(), true, 'no interval while silent updates are off');
  await page.getByTestId('silent-updates').click();
  assert.equal(await page.getByTestId('silent-interval').isDisabled(), false);

  // Switched on: a pass at once, over both servers.
  await until(async () => (await toastTexts()).some((t) => /^2 addon\(s\) updated automatically\./.test(t)), 'the first pass');
  assert.equal(tocVersion(gameA, 'DemoBags'), '1.3.0');
  assert.equal(tocVersion(gameB, 'DemoBags'), '1.3.0');
  await page.screenshot({ path: join(artifacts, 'settings-silent-toast.png') });
  await page.getByRole('button', { name: 'View updates' }).first().click();
  await page.getByTestId('downloads-dialog').waitFor();
  assert.equal(await page.getByTestId('downloads-tab-finished').getAttribute('data-state'), 'active');
  // The finished list fills in after the dialog opens.
  await until(async () => (await page.getByTestId('download-finished').allTextContents()).some((t) => t.includes('Demo')), 'the finished downloads');
  await page.keyboard.press('Escape');
  await page.getByTestId('downloads-dialog').waitFor({ state: 'detached' });

  // The first installation falls behind; nothing happens until the interval (30 minutes) passes.
  outdatedDemoBags(gameA);
  await page.clock.fastForward('29:00');
  assert.equal(tocVersion(gameA, 'DemoBags'), '0.1');
  await page.clock.fastForward('01:01');
  await until(async () => (await toastTexts()).some((t) => /^1 addon\(s\) updated automatically\./.test(t)), 'the interval pass');
  assert.equal(tocVersion(gameA, 'DemoBags'), '1.3.0');
  assert.ok((await toastTexts()).some((t) => t.includes('View updates')));
});

test('Save stores the sidebar, start page and logging and announces them; About shows the core version', async () => {
  await openSettings('general');
  const events = page.evaluate(
    () =>
      new Promise((resolve) => {
        const seen = {};
        for (const name of ['sidebarSettingsChanged', 'defaultTabChanged', 'defaultStartupPageChanged']) {
          window.addEventListener(name, (event) => {
            seen[name] = event.detail;
            if (Object.keys(seen).length === 3) resolve(seen);
          }, { once: true });
        }
      }),
  );
  await page.getByTestId('default-tab').selectOption('discover');
  await page.getByTestId('startup-page').selectOption({ label: 'Second Realm' });
  await page.getByTestId('dev-mode').click();
  await until(async () => (await page.getByTestId('log-path').textContent().catch(() => ''))?.endsWith('dev-mode.log'), 'the log path');
  await page.getByTestId('settings-tab-sidebar').click();
  await page.getByTestId('sidebar-compact').click();
  await page.getByTestId('settings-save').click();

  const seen = await events;
  assert.equal(seen.defaultTabChanged.defaultTab, 'discover');
  assert.deepEqual(seen.defaultStartupPageChanged.defaultStartupPage, { value: 'server-srv-second', label: 'Second Realm' });
  assert.equal(seen.sidebarSettingsChanged.compactMode, false);
  await until(async () => (await toastTexts()).includes('Application settings saved successfully!'), 'the saved toast');
  await until(async () => (await page.getByTestId('sidenav').boundingBox())?.width === 250, 'the expanded side navigation');
  const stored = await page.evaluate(() => ({ tab: localStorage.getItem('defaultTab'), start: localStorage.getItem('defaultStartupPage') }));
  assert.deepEqual(stored, { tab: 'discover', start: '{"value":"server-srv-second","label":"Second Realm"}' });
  const devMode = JSON.parse(execFileSync(binary, ['--invoke', 'get_dev_mode', '{}'], { env: { PATH: process.env.PATH, HOME: home } }).toString());
  assert.equal(devMode.enabled, true);

  await page.getByTestId('settings-tab-about').click();
  const info = JSON.parse(execFileSync(binary, ['--invoke', 'get_app_info', '{}'], { env: { PATH: process.env.PATH, HOME: home } }).toString());
  assert.equal(await page.getByTestId('settings-version').textContent(), info.version);
  await page.screenshot({ path: join(artifacts, 'settings-about.png') });
});
