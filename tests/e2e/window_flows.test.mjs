// A page flow in the real window under Xvfb, through WebDriver (webdriver.mjs): guest entry,
// written once in flows.mjs for browser mode and run here unchanged, then a restart of the
// program that must come back in guest mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { guestEntryFlow, waitForHash } from './flows.mjs';
import { artifacts, binary, makeHome, removeHome } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';
import { startWindowDriver, windowDriver } from './webdriver.mjs';

let services, home, driver;

before(async () => {
  services = await startServices();
  home = makeHome();
  mkdirSync(artifacts, { recursive: true });
  driver = await startWindowDriver({ binary, env: { HOME: home, BRIMVALE_CONFIG: services.configFile } });
});

after(async () => {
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
