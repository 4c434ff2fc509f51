// The interface's frame in browser mode: start-up, routes, the language switch, the
// Downloads dialog and the external-link guard. Screenshots go to the artifacts folder.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  artifacts,
  invokeFromPage,
  launchChromium,
  makeHome,
  removeHome,
  startServe,
  stopServe,
} from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

let services, home, server, url, context, page, openedLog;

before(async () => {
  // The web service the page talks to is the stand-in on loopback.
  services = await startServices();
  home = makeHome();
  openedLog = join(home, 'opened-urls.log');
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_OPENED_URLS_LOG: openedLog }));
  context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 1280, height: 760 } });
  page = context.pages()[0] ?? (await context.newPage());
});

after(async () => {
  await context?.close();
  if (server) assert.equal(await stopServe(server), 0);
  await services?.stop();
  removeHome(home);
});

const shot = (name, options = {}) => page.screenshot({ path: join(artifacts, `${name}.png`), ...options });
const titleBarClip = { clip: { x: 0, y: 0, width: 1280, height: 90 } };

function openedUrls() {
  if (!existsSync(openedLog)) return [];
  return readFileSync(openedLog, 'utf8')
    .split('\n')
    .filter((line) => line.startsWith('url '))
    .map((line) => line.slice(4));
}

async function waitForOpened(count) {
  for (let i = 0; i < 200 && openedUrls().length < count; i += 1) await new Promise((r) => setTimeout(r, 50));
}

async function waitUntilStarted() {
  await page.getByTestId('login-page').waitFor({ timeout: 20_000 });
  await page.getByTestId('loading-screen').waitFor({ state: 'detached' });
}

// Each test starts from a fresh load of the login page in the language it needs, whatever
// an earlier test left behind (or none ran).
async function startAt(language) {
  const origin = new URL(url).origin;
  if (!page.url().startsWith(origin)) await page.goto(url);
  assert.deepEqual(await invokeFromPage(page, 'set_app_language', { language }), { result: language });
  await page.goto(`${origin}/#/login`);
  await waitUntilStarted();
}

test('the loading screen shows until the application is ready', async () => {
  // Hold the bridge back so the page stays on its loading screen for a moment.
  let release;
  const held = new Promise((resolve) => {
    release = resolve;
  });
  await page.route('**/api/invoke', async (route) => {
    await held;
    await route.continue().catch(() => undefined);
  });
  await page.goto(url);
  const screen = page.getByTestId('loading-screen');
  await screen.waitFor();
  assert.equal(await screen.locator('.loading-text').textContent(), 'Loading Brimvale');
  await shot('frame-loading-screen');
  release();
  await page.unroute('**/api/invoke');
  await waitUntilStarted();
});

test('start-up reaches the login page with the title bar and platform marks', async () => {
  await startAt('en');
  assert.equal(new URL(page.url()).hash, '#/login');
  assert.equal(await page.getByTestId('app-name').textContent(), 'Brimvale');
  const root = await page.evaluate(() => ({
    classes: [...document.documentElement.classList],
    theme: localStorage.getItem('selectedTheme'),
    colorScheme: document.documentElement.style.colorScheme,
  }));
  assert.ok(root.classes.includes('is-linux'), root.classes.join(' '));
  assert.equal(root.theme, 'dark');
  assert.equal(root.colorScheme, 'dark');
  const labels = await page.locator('.titlebar button').evaluateAll((buttons) => buttons.map((b) => b.getAttribute('aria-label')));
  assert.deepEqual(labels, ['Back', 'Forward', 'Refresh', 'Minimize', 'Expand', 'Exit']);
  await page.getByTestId('titlebar-maximize').hover();
  await page.locator('.tip').waitFor();
  await shot('frame-title-bar-en', titleBarClip);
  await shot('frame-login-en');
});

test('routes: signed-in pages lead to the login page, unknown ones say so', async () => {
  await page.goto(`${new URL(url).origin}/#/servers`);
  await page.waitForURL(/#\/login$/);
  await page.goto(`${new URL(url).origin}/#/no/such/page`);
  await page.getByTestId('not-found').waitFor();
  assert.equal((await page.getByTestId('not-found').locator('p').textContent()).trim(), 'Page not found');
  await page.goto(`${new URL(url).origin}/#/`);
  await page.waitForURL(/#\/login$/);
  await waitUntilStarted();
});

test('the Downloads dialog opens from the window event on the named tab', async () => {
  await startAt('en');
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('openDownloadsModal', { detail: { tab: 'finished' } })));
  const dialog = page.getByTestId('downloads-dialog');
  await dialog.waitFor();
  assert.equal(await page.getByTestId('downloads-tab-finished').getAttribute('data-state'), 'active');
  assert.match(await dialog.textContent(), /Completed downloads will appear here\./);
  await page.getByTestId('downloads-tab-ongoing').click();
  assert.match(await dialog.textContent(), /Your active downloads will appear here\./);
  await page.keyboard.press('Escape');
  await dialog.waitFor({ state: 'detached' });
});

test('a language switch re-renders at once and survives a reload', async () => {
  await startAt('en');
  const announced = page.evaluate(
    () => new Promise((resolve) => window.addEventListener('languageChanged', (e) => resolve(e.detail), { once: true })),
  );
  await page.getByTestId('login-language').click();
  await page.getByTestId('language-dialog').waitFor();
  await page.getByTestId('language-de').click();
  assert.deepEqual(await announced, { locale: 'de' });
  assert.equal(await page.getByTestId('titlebar-refresh').getAttribute('aria-label'), 'Aktualisieren');
  assert.match(await page.getByTestId('login-page').textContent(), /Anmelden/);
  await page.getByTestId('language-close').click();
  assert.deepEqual(await invokeFromPage(page, 'get_app_language'), { result: 'de' });
  assert.equal(await page.evaluate(() => localStorage.getItem('appLanguage')), 'de');

  // A reload starts from the core's setting, even when the page's own copy says otherwise.
  await page.evaluate(() => localStorage.setItem('appLanguage', 'fr'));
  await page.reload();
  await waitUntilStarted();
  assert.equal(await page.getByTestId('titlebar-back').getAttribute('aria-label'), 'Zurück');
  assert.equal(await page.evaluate(() => localStorage.getItem('appLanguage')), 'de');
  await page.getByTestId('titlebar-maximize').hover();
  await page.locator('.tip').waitFor();
  await shot('frame-title-bar-de', titleBarClip);
});

test('finished downloads come back after a reload and show in the current language', async () => {
  await startAt('de');
  await page.evaluate(() => {
    const at = (d, h, m) => new Date(Date.UTC(2025, 4, d, h, m)).toISOString();
    localStorage.setItem(
      'brimvaleFinishedDownloads',
      JSON.stringify([
        { id: 'a-finished-2', type: 'addon', name: 'Bagnon', image: 'public/default-image.jpg', serverName: 'Nordrassil', completedAt: at(3, 14, 5), status: 'completed' },
        { id: 'b-finished-1', type: 'addon', name: 'Questie', image: 'public/default-image.jpg', serverName: 'Kezan', completedAt: at(2, 9, 30), status: 'completed' },
      ]),
    );
  });
  await page.reload();
  await waitUntilStarted();
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('openDownloadsModal', { detail: { tab: 'finished' } })));
  const dialog = page.getByTestId('downloads-dialog');
  await dialog.waitFor();
  assert.deepEqual(await page.getByTestId('download-finished').locator('.download-name').allTextContents(), ['Bagnon', 'Questie']);
  assert.match(await dialog.textContent(), /Download-Übersicht/);
  assert.match(await dialog.textContent(), /Mai 2025/);
  await shot('frame-downloads-de');

  await page.getByRole('button', { name: 'Aus dem Verlauf entfernen' }).first().click();
  assert.deepEqual(await page.getByTestId('download-finished').locator('.download-name').allTextContents(), ['Questie']);
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('brimvaleFinishedDownloads')));
  assert.deepEqual(stored.map((entry) => entry.name), ['Questie']);
  await page.keyboard.press('Escape');

  // The same dialog in English.
  await page.getByTestId('login-language').click();
  await page.getByTestId('language-en').click();
  await page.getByTestId('language-close').click();
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('openDownloadsModal', { detail: { tab: 'finished' } })));
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /Downloads/);
  assert.match(await dialog.textContent(), /Remove from history|Questie/);
  await shot('frame-downloads-en');
  await page.keyboard.press('Escape');
});

test('external links go to the system browser and the page stays', async () => {
  await startAt('en');
  const before = page.url();
  await page.evaluate(() => {
    const link = document.createElement('a');
    link.href = 'https://example.com/brimvale-link';
    link.textContent = 'outside';
    link.dataset.testid = 'outside-link';
    link.style.cssText = 'position:fixed;left:40px;bottom:40px;z-index:999;color:#fff';
    document.body.appendChild(link);
    const button = document.createElement('button');
    button.textContent = 'popup';
    button.dataset.testid = 'popup-button';
    button.style.cssText = 'position:fixed;left:40px;bottom:80px;z-index:999';
    button.addEventListener('click', () => window.open('https://example.com/brimvale-popup'));
    document.body.appendChild(button);
  });
  await page.getByTestId('outside-link').click();
  await page.getByTestId('popup-button').click();
  await waitForOpened(2);
  // Past the gesture window a new-window request is dropped; a later click still opens.
  // The page's clock is moved past the window instead of waiting it out.
  await page.clock.setFixedTime((await page.evaluate(() => Date.now())) + 1100);
  await page.evaluate(() => window.open('https://example.com/brimvale-no-gesture'));
  await page.evaluate(() => document.querySelector('[data-testid=outside-link]').setAttribute('href', 'https://example.com/brimvale-last'));
  await page.getByTestId('outside-link').click();
  await waitForOpened(3);
  assert.deepEqual(openedUrls(), [
    'https://example.com/brimvale-link',
    'https://example.com/brimvale-popup',
    'https://example.com/brimvale-last',
  ]);
  assert.equal(page.url(), before);
  assert.equal(context.pages().length, 1, 'no page window was opened');
});
