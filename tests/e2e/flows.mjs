// Page flows written once against a small driver, so that the same flow runs in browser
// mode (Playwright, `playwrightDriver`) and in the real window (WebDriver, webdriver.mjs).
import assert from 'node:assert/strict';

/**
 * The driver a flow uses:
 *   waitFor(testId, { state: 'visible' | 'detached', timeout })
 *   click(testId), fill(testId, text), text(testId), hash(), evaluate(fn, arg)
 */
export function playwrightDriver(page) {
  const at = (testId) => page.getByTestId(testId).first();
  return {
    waitFor: (testId, { state = 'visible', timeout = 20_000 } = {}) => at(testId).waitFor({ state, timeout }),
    click: (testId) => at(testId).click(),
    fill: (testId, text) => at(testId).fill(text),
    text: async (testId) => (await at(testId).textContent()) ?? '',
    hash: async () => new URL(page.url()).hash,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
  };
}

export async function waitForHash(driver, pattern, timeout = 20_000) {
  const until = Date.now() + timeout;
  let hash = '';
  while (Date.now() < until) {
    hash = await driver.hash();
    if (pattern.test(hash)) return hash;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`the address stayed at ${hash}, expected ${pattern}`);
}

/** From the login page into guest mode: the side navigation and the servers page follow. */
export async function guestEntryFlow(driver) {
  await driver.waitFor('login-page');
  await driver.waitFor('loading-screen', { state: 'detached' });
  await driver.click('login-guest');
  await driver.waitFor('sidenav');
  await waitForHash(driver, /^#\/servers$/);
  await driver.click('nav-settings');
  await driver.waitFor('profile-card');
  assert.equal((await driver.text('profile-name')).trim(), 'Guest User');
}

/** Signs in through the login form; resolves at the home route. */
export async function signInFlow(driver, { username, password }) {
  await driver.waitFor('login-page');
  await driver.fill('login-username', username);
  await driver.fill('login-password', password);
  await driver.click('login-submit');
  await driver.waitFor('sidenav');
  await waitForHash(driver, /^#\/servers$/);
}

/** Waits until the element's text contains `part`. */
/** Polls `check` until it answers something truthy (answered), or fails naming `what`. */
export async function until(check, what, ms = 30_000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

export async function waitForText(driver, testId, part, timeout = 30_000) {
  const until = Date.now() + timeout;
  let text = '';
  while (Date.now() < until) {
    text = await driver.text(testId).catch(() => '');
    if (text.includes(part)) return text;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`${testId} kept the text "${text}", expected "${part}"`);
}

/** From the servers page, opens the named server and launches its client: the page shows it running. */
export async function launchServerFlow(driver, name) {
  await driver.waitFor('server-list');
  // The start-up screen covers the page until it fades out.
  await driver.waitFor('loading-screen', { state: 'detached' });
  const rows = await driver.evaluate(() => [...document.querySelectorAll('[data-testid="server-name"]')].map((el) => el.textContent));
  assert.ok(rows.includes(name), `the servers page lists ${name}: ${rows}`);
  await driver.click('server-row');
  await driver.waitFor('page-server');
  await waitForText(driver, 'launch-button', 'Launch');
  await driver.click('launch-button');
  await waitForText(driver, 'launch-button', 'Restart game');
}

/**
 * On an open server page with the demo game: My Addons lists the demo addons, Browse finds
 * an addon by name and installs it, and My Addons then shows it with its version.
 */
export async function addonsPageFlow(driver, { search, title, version: expected }) {
  await driver.click('tab-myAddons');
  await driver.waitFor('my-addons-table', { timeout: 60_000 });
  const titles = () => driver.evaluate(() => [...document.querySelectorAll('[data-testid="row-title"]')].map((el) => el.textContent));
  assert.ok((await titles()).includes('Demo Bags'), `My Addons lists the demo addons: ${await titles()}`);
  await driver.click('tab-browseAddons');
  await driver.waitFor('addon-card');
  await driver.fill('browse-search', search);
  const cardTitles = () => driver.evaluate(() => [...document.querySelectorAll('[data-testid="card-title"]')].map((el) => el.textContent));
  const until = Date.now() + 30_000;
  while ((await cardTitles()).join('|') !== title) {
    if (Date.now() > until) assert.deepEqual(await cardTitles(), [title], 'the search leaves the one card');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await driver.click('card-install');
  await waitForText(driver, 'card-install', 'Installed', 60_000);
  await driver.click('tab-myAddons');
  const versionOf = () => driver.evaluate(
    (wanted) => [...document.querySelectorAll('[data-testid="addon-row"]')]
      .find((row) => row.querySelector('[data-testid="row-title"]')?.textContent === wanted)
      ?.querySelector('[data-testid="row-version"]')?.textContent,
    title,
  );
  const listed = Date.now() + 30_000;
  while ((await versionOf()) !== expected) {
    if (Date.now() > listed) assert.equal(await versionOf(), expected, `${title} is listed with its version`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** Waits until a toast's text contains `part`; answers that text. */
export async function waitForToast(driver, part, timeout = 60_000) {
  const until = Date.now() + timeout;
  let texts = [];
  while (Date.now() < until) {
    texts = await driver.evaluate(() => [...document.querySelectorAll('[data-testid="toast"]')].map((el) => el.textContent ?? ''));
    const found = texts.find((text) => text.includes(part));
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`no toast with "${part}": ${JSON.stringify(texts)}`);
}

/**
 * From any page to the settings: the cache is cleared (a toast with the freed size), then
 * silent updates are switched on and their first pass reports an update with "View updates".
 */
export async function settingsFlow(driver, { freed } = {}) {
  await driver.waitFor('sidenav');
  await driver.waitFor('loading-screen', { state: 'detached' });
  await driver.click('nav-settings');
  // The window's own web view caches count too, so there the size is only known to be above 0.
  await waitForText(driver, 'cache-size', freed ?? 'B');
  await driver.click('clear-cache');
  await waitForToast(driver, freed ? `Cleared ${freed} of cache.` : 'Cleared ');
  await driver.click('settings-tab-addons');
  await driver.click('silent-updates');
  const toast = await waitForToast(driver, 'updated automatically');
  assert.ok(toast.includes('View updates'), toast);
}

/** On a Classic server's page: Browse Addons, install the named CurseForge addon, see it in My Addons. */
export async function classicInstallFlow(driver, serverName, addonName) {
  await driver.waitFor('server-list');
  await driver.waitFor('loading-screen', { state: 'detached' });
  const rows = await driver.evaluate(() => [...document.querySelectorAll('[data-testid="server-name"]')].map((el) => el.textContent));
  assert.ok(rows.includes(serverName), `the servers page lists ${serverName}: ${rows}`);
  await driver.click('server-row');
  await driver.waitFor('page-server');
  await driver.click('tab-browseAddons');
  await driver.fill('global-search', addonName);
  // Until the search has landed the list still holds other addons ("Addons found: 13" would
  // also contain "Addons found: 1"), so wait for the named card to be the only one.
  const cards = () => driver.evaluate(() => [...document.querySelectorAll('[data-testid="classic-card-name"]')].map((el) => el.textContent));
  const searched = Date.now() + 30_000;
  while ((await cards()).join('|') !== addonName) {
    if (Date.now() > searched) assert.deepEqual(await cards(), [addonName], 'the search leaves the one card');
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await driver.click('classic-install');
  await driver.waitFor('classic-card-installed', { timeout: 60_000 });
  await driver.click('tab-myAddons');
  await driver.waitFor('classic-installed-row');
  const until = Date.now() + 30_000;
  let titles = [];
  while (Date.now() < until) {
    titles = await driver.evaluate(() => [...document.querySelectorAll('[data-testid="classic-installed-title"]')].map((el) => el.textContent));
    if (titles.includes(addonName)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`My Addons lists ${titles}, expected ${addonName}`);
}
