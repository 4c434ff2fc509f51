// The installer in the real window under Xvfb, through WebDriver: `brimvale --setup` run from a
// downloads folder that also holds the user's own files, through the three screens into the
// per-user install folder; the installed copy then starts on its own, and the files the
// installer ran from go while the user's stay.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, readlinkSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { artifacts, binary, makeHome, removeHome } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';
import { startWindowDriver, windowDriver } from './webdriver.mjs';

let services, home, driver, downloads, install;

async function eventually(check, what, ms = 60_000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

async function waitText(page, testId, expected, ms = 20_000) {
  const until = Date.now() + ms;
  for (;;) {
    const text = await page.text(testId);
    if (text === expected) return;
    if (Date.now() > until) assert.equal(text, expected);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** Processes whose executable is `exe`. */
function processesOf(exe) {
  const found = [];
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      if (readlinkSync(`/proc/${entry}/exe`) === exe) found.push(Number(entry));
    } catch {
      // ended meanwhile, or not ours to read
    }
  }
  return found;
}

before(async () => {
  services = await startServices();
  home = makeHome();
  mkdirSync(artifacts, { recursive: true });
  // The release as a user downloaded it, beside files of their own.
  downloads = join(home, 'Downloads');
  mkdirSync(downloads, { recursive: true });
  const release = readFileSync(join(dirname(binary), 'release-files.txt'), 'utf8').split('\n').filter(Boolean);
  for (const name of release) copyFileSync(join(dirname(binary), name), join(downloads, name));
  writeFileSync(join(downloads, 'holiday.jpg'), "the user's photo");
  install = join(home, '.local', 'share', 'Brimvale');
  driver = await startWindowDriver({ binary: join(downloads, 'brimvale'), env: { HOME: home, BRIMVALE_CONFIG: services.configFile }, screen: '1024x768x24' });
});

after(async () => {
  for (const pid of processesOf(join(install, 'brimvale'))) process.kill(pid, 'SIGKILL');
  await driver?.stop();
  await services?.stop();
  removeHome(home);
});

test('brimvale --setup installs per user through the three screens, and the installed copy starts', async () => {
  const session = await driver.newSession(['--setup']);
  const page = windowDriver(session);
  try {
    await page.waitFor('setup-welcome');
    await page.waitFor('loading-screen', { state: 'detached' });
    assert.equal(await page.text('app-name'), 'Brimvale Installer');
    assert.deepEqual(
      await page.evaluate(() => [
        document.documentElement.classList.contains('setup-mode'),
        getComputedStyle(document.querySelector('[data-testid="setup-screens"]')).backgroundColor,
      ]),
      [true, 'rgb(0, 0, 0)'],
    );
    // The language changes at once.
    await page.evaluate(() => {
      const select = document.querySelector('[data-testid="setup-language"]');
      select.value = 'de';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await waitText(page, 'setup-next', 'Weiter');
    writeFileSync(join(artifacts, 'setup-welcome.png'), await session.screenshot());
    await page.click('setup-next');

    await page.waitFor('setup-folder');
    const continueButton = await page.waitFor('setup-continue');
    assert.equal(await session.call('GET', `/element/${continueButton}/enabled`), false, 'Continue waits for the terms');
    await page.click('setup-accept');
    assert.equal(await session.call('GET', `/element/${continueButton}/enabled`), true);
    writeFileSync(join(artifacts, 'setup-ready.png'), await session.screenshot());
    await page.click('setup-continue');
  } catch (error) {
    await session.close().catch(() => undefined);
    throw error;
  }
  // From here the installer ends its own process, and with it the session.

  const installed = await eventually(() => processesOf(join(install, 'brimvale'))[0], 'the installed copy to start');
  assert.ok(installed > 0);
  for (const name of readFileSync(join(install, 'release-files.txt'), 'utf8').split('\n').filter(Boolean)) {
    assert.ok(existsSync(join(install, name)), `${name} is installed`);
  }
  assert.ok(existsSync(join(install, 'brimvale-window.so')), 'the window module is installed beside the program');
  assert.ok(statSync(join(install, 'brimvale')).mode & 0o100, 'the program stays executable');
  assert.ok(!existsSync(join(install, 'holiday.jpg')), "the user's files are not copied");
  assert.match(readFileSync(join(home, '.config', 'brimvale', 'install.ini'), 'utf8'), new RegExp(`InstallLocation=${install}\n`));
  assert.match(readFileSync(join(home, '.local', 'share', 'applications', 'Brimvale.desktop'), 'utf8'), /^Exec=".*\/Brimvale\/brimvale"$/m);
  assert.equal(JSON.parse(readFileSync(join(home, '.local', 'share', 'com.brimvale.app', 'state.json'), 'utf8')).setupCompleted, true);

  // The installer's own files go once it has ended; the user's photo stays.
  await eventually(() => readdirSync(downloads).join() === 'holiday.jpg', 'the clean-up to leave only the user\'s photo');
  assert.equal(readFileSync(join(downloads, 'holiday.jpg'), 'utf8'), "the user's photo");
});
