// The app-update indicator in browser mode against the stand-in update endpoint. The program
// runs from a copy of the release in a throw-away folder, since a verified update replaces the
// folder it runs from. A valid release goes from the start-up check to "Restart to update" and,
// on a click, restarts into the new files; a tampered one ends in "Update failed. Click to
// retry", leaves the installation as it was, and a click checks again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { guestEntryFlow, playwrightDriver, waitForText } from './flows.mjs';
import { artifacts, binary, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

let services;

before(async () => {
  services = await startServices();
});

after(async () => {
  await services?.stop();
});

async function eventually(check, what, ms = 30_000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** A home with the built release copied into apps/Brimvale and a configuration asking for `release`. */
function installedCopy(release) {
  const home = makeHome();
  const install = join(home, 'apps', 'Brimvale');
  mkdirSync(install, { recursive: true });
  for (const name of readFileSync(join(dirname(binary), 'release-files.txt'), 'utf8').split('\n').filter(Boolean)) {
    copyFileSync(join(dirname(binary), name), join(install, name));
  }
  const config = JSON.parse(readFileSync(services.configFile, 'utf8'));
  config.updateEndpoint = services.webUrl(`/desktop/latest.json?release=${release}`);
  const configFile = join(home, 'config.json');
  writeFileSync(configFile, JSON.stringify(config));
  return { home, install, configFile };
}

async function openAsGuest(home, url) {
  const context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 1280, height: 760 } });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await guestEntryFlow(playwrightDriver(page));
  return { context, page };
}

test('a verified release downloads, shows "Restart to update", and a click restarts into it', async () => {
  const { home, install, configFile } = installedCopy('newer');
  const { server, url } = await startServe(home, { BRIMVALE_CONFIG: configFile }, join(install, 'brimvale'));
  const { context, page } = await openAsGuest(home, url);
  try {
    const entry = page.getByTestId('nav-update');
    await eventually(async () => (await entry.getAttribute('data-status')) === 'ready', 'the update to be ready');
    assert.equal(await entry.getAttribute('data-progress'), '100');
    assert.equal(await entry.getAttribute('aria-label'), 'Restart to update');
    await page.getByTestId('update-dot').waitFor();
    await entry.hover();
    await page.getByRole('tooltip').filter({ hasText: 'New version is available! Click here to update.' }).first().waitFor();
    await page.screenshot({ path: join(artifacts, 'update-ready.png') });
    // The new files are in place before anything restarts, with no working folder left over.
    assert.match(readFileSync(join(install, 'brimvale'), 'utf8'), /started-by-update\.marker/);
    assert.deepEqual(readdirSync(dirname(install)).sort(), ['Brimvale']);

    await entry.click();
    const exited = await stopServeWhenItEnds(server);
    assert.equal(exited, 0, 'browser mode ends for the restart');
    await eventually(() => existsSync(join(install, 'started-by-update.marker')), 'the new copy to start');
    assert.equal(readFileSync(join(install, 'started-by-update.marker'), 'utf8'), 'started --serve\n');
  } finally {
    await context.close();
    await stopServe(server);
    removeHome(home);
  }
});

test('a tampered release fails without touching the installation, and a click checks again', async () => {
  const { home, install, configFile } = installedCopy('tampered');
  const before = readFileSync(join(install, 'brimvale'));
  const { server, url } = await startServe(home, { BRIMVALE_CONFIG: configFile }, join(install, 'brimvale'));
  const { context, page } = await openAsGuest(home, url);
  try {
    const entry = page.getByTestId('nav-update');
    await eventually(async () => (await entry.getAttribute('data-status')) === 'error', 'the update to fail');
    await waitForText(playwrightDriver(page), 'nav-update', 'Update failed. Click to retry');
    const checks = async () => (await services.requests()).filter((r) => r.path.startsWith('/desktop/latest.json')).length;
    const first = await checks();
    await entry.click();
    await eventually(async () => (await checks()) > first, 'a second check');
    await eventually(async () => (await entry.getAttribute('data-status')) === 'error', 'the second check to fail');
    assert.ok(before.equals(readFileSync(join(install, 'brimvale'))), 'the installed program is unchanged');
    assert.deepEqual(readdirSync(dirname(install)).sort(), ['Brimvale']);
  } finally {
    await context.close();
    assert.equal(await stopServe(server), 0);
    removeHome(home);
  }
});

function stopServeWhenItEnds(server) {
  if (server.exitCode !== null) return Promise.resolve(server.exitCode);
  return new Promise((resolve) => server.once('exit', (code) => resolve(code)));
}
