// The installer's address (#/setup) in a program that is not its installer, in browser mode: the
// screens show, their links open the product's pages outside, and Continue is refused by the
// core, so the page stays on the folder screen with the core's message.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { playwrightDriver, waitForText } from './flows.mjs';
import { launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

let services, home, server, url, context, page, openedLog;

before(async () => {
  services = await startServices();
  home = makeHome();
  openedLog = join(home, 'opened-urls.log');
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_OPENED_URLS_LOG: openedLog }));
  context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 780, height: 540 } });
  page = context.pages()[0] ?? (await context.newPage());
});

after(async () => {
  await context?.close();
  if (server) assert.equal(await stopServe(server), 0);
  await services?.stop();
  removeHome(home);
});

const opened = () => (existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter((l) => l.startsWith('url ')) : []);

test('#/setup outside setup mode shows the screens but cannot move the installation', async () => {
  await page.goto(`${url.replace(/#.*$/, '')}#/setup`);
  const driver = playwrightDriver(page);
  await driver.waitFor('setup-welcome');
  assert.equal(await driver.text('app-name'), 'Brimvale Installer');
  await driver.click('setup-next');
  await driver.click('setup-terms');
  await driver.click('setup-privacy');
  for (let i = 0; i < 200 && opened().length < 2; i += 1) await new Promise((r) => setTimeout(r, 50));
  assert.deepEqual(opened().map((l) => new URL(l.slice(4)).pathname), ['/terms/', '/privacy-policy/']);

  assert.equal(await page.getByTestId('setup-continue').isDisabled(), true);
  await driver.click('setup-accept');
  await driver.click('setup-continue');
  await waitForText(driver, 'setup-error', 'Brimvale is not running as its installer, so the installation cannot change.');
  await driver.waitFor('setup-folder');
  assert.ok(!existsSync(join(home, '.config', 'brimvale', 'install.ini')), 'nothing was registered');
});
