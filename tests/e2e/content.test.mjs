// Content and navigation in browser mode against the stand-in web service: the news page
// (paging, cache, hostile posts, opening articles), the changelog, the side navigation with
// pinned servers (reconciliation, navigation, drag reorder, unpin) and its two widths, with
// screenshots in English and German.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { playwrightDriver, signInFlow, waitForHash } from './flows.mjs';
import { artifacts, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices, TEST_ACCOUNT } from './services_harness.mjs';

let services, home, server, url, context, page, openedLog;

before(async () => {
  services = await startServices();
  home = makeHome();
  openedLog = join(home, 'opened-urls.log');
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_OPENED_URLS_LOG: openedLog }));
  context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 1280, height: 760 }, ignoreHTTPSErrors: true });
  page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await signInFlow(playwrightDriver(page), TEST_ACCOUNT);
});

after(async () => {
  await context?.close();
  if (server) assert.equal(await stopServe(server), 0);
  await services?.stop();
  removeHome(home);
});

async function shot(name, { keepPointer = false } = {}) {
  // The pointer rests on the title bar, so nothing shows its hover look by chance.
  if (!keepPointer) await page.mouse.move(700, 18);
  // Pictures have loaded before the picture is taken.
  await page.waitForFunction(() => [...document.images].every((img) => img.complete));
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

const postRequests = async () => (await services.requests()).filter((r) => r.path.startsWith('/wp-json/wp/v2/posts?'));

async function openedUrls(count) {
  for (let i = 0; i < 100; i += 1) {
    const lines = existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];
    if (lines.length >= count) return lines;
    await new Promise((r) => setTimeout(r, 50));
  }
  return existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];
}

async function setLanguage(code) {
  await page.evaluate((c) => window.dispatchEvent(new CustomEvent('openLanguageModal')), code);
  await page.getByTestId(`language-${code}`).click();
  await page.getByTestId('language-close').click();
}

test('news loads page by page to the end, leaving out the uncategorized post', async () => {
  await services.reset();
  await page.getByTestId('nav-news').click();
  await page.getByTestId('news-card').first().waitFor();
  const end = page.getByTestId('news-end');
  while (!(await end.isVisible())) {
    const more = page.getByTestId('news-load-more');
    const shown = await page.getByTestId('news-card').count();
    if (await more.isVisible()) await more.click();
    else await page.getByTestId('news-card').last().scrollIntoViewIfNeeded();
    // The next page has arrived (more cards) or the end is reached.
    await page.waitForFunction(
      (count) => document.querySelectorAll('[data-testid=news-card]').length > count || document.querySelector('[data-testid=news-end]'),
      shown,
    );
  }
  assert.equal((await end.textContent()).trim(), "You're all caught up.");
  const titles = await page.locator('.news-title').allTextContents();
  assert.equal(titles.length, 13);
  assert.equal(titles[0], 'Brimvale 2.0 is here');
  assert.ok(!titles.includes('Backing up your settings'), 'the uncategorized post is left out');
  const pages = (await postRequests()).map((r) => new URL(r.path, 'https://x').searchParams);
  assert.deepEqual(pages.map((q) => [q.get('page'), q.get('per_page'), q.get('categories_exclude')]), [['1', '12', '1'], ['2', '12', '1']]);
});

test('a hostile post shows as text and runs nothing', async () => {
  const card = page.getByTestId('news-card').filter({ hasText: 'Translations' });
  assert.equal((await card.locator('.news-title').textContent()).trim(), 'Translations in ten languages');
  assert.equal((await card.locator('.news-excerpt').textContent()).trim(), 'Brimvale speaks ten languages. More soon…');
  const live = await page.evaluate(() => ({
    hostile: window.__hostile ?? null,
    handlers: document.querySelectorAll('[data-testid=news-list] [onerror], [data-testid=news-list] [onclick], [data-testid=news-list] script').length,
  }));
  assert.deepEqual(live, { hostile: null, handlers: 0 });
});

test('posts without a featured image show their article page picture', async () => {
  const card = page.getByTestId('news-card').filter({ hasText: 'Community spotlight: Kezan' });
  await card.locator('img.news-image[src$="-og.png"]').waitFor();
  await card.scrollIntoViewIfNeeded();
  await page.locator('[data-testid=news-list]').scrollIntoViewIfNeeded();
  await page.evaluate(() => document.querySelector('.app-body').scrollTo(0, 0));
  await shot('news-en');
});

test('news pages come from the cache within ten minutes, also after a reload', async () => {
  const before = (await postRequests()).length;
  await page.reload();
  await page.getByTestId('news-card').first().waitFor({ timeout: 20_000 });
  await page.getByTestId('nav-servers').click();
  await page.getByTestId('nav-news').click();
  await page.getByTestId('news-card').first().waitFor();
  assert.equal((await postRequests()).length, before);
  const cache = await page.evaluate(() => Object.keys(JSON.parse(sessionStorage.getItem('brimvale.news.cache.v2'))));
  assert.deepEqual(cache.sort(), ['page:1:12:ex1', 'page:2:12:ex1']);
});

test('a news card opens its article in the system browser', async () => {
  await page.getByTestId('news-card').first().click();
  const lines = await openedUrls(1);
  assert.equal(lines.at(-1), `url ${services.webUrl('/news/post-1001/')}`);
});

test('the news page in German', async () => {
  await setLanguage('de');
  assert.equal((await page.locator('.page-title').textContent()).trim(), 'Neuigkeiten');
  await page.evaluate(() => document.querySelector('.app-body').scrollTo(0, 0));
  await shot('news-de');
});

test('the changelog lists the app entries with their changes', async () => {
  await setLanguage('en');
  await page.getByTestId('nav-settings').click();
  // The changelog button lives on the settings page's About tab.
  await page.getByTestId('settings-tab-about').click();
  await page.getByTestId('open-changelog').click();
  const list = page.getByTestId('changelog-list');
  await list.waitFor();
  assert.deepEqual(await list.locator('.changelog-version').allTextContents(), ['2.0.4', 'Brimvale 2.0.3']);
  assert.deepEqual(await list.locator('.changelog-entry').first().locator('li').allTextContents(), [
    'Side navigation with pinned servers',
    'News page with infinite loading',
    'Guest mode for players without an account',
  ]);
  assert.equal(await list.locator('.changelog-date').first().textContent(), '18 June 2025');
  await shot('changelog-en');
  await page.getByTestId('changelog-full').click();
  assert.equal((await openedUrls(2)).at(-1), `url ${services.webUrl('/changelog/')}`);
  await services.faults({ match: { path: '/wp-json/wp/v2/changelog' }, fault: { status: 500 } });
  await page.getByTestId('changelog-refresh').click();
  assert.equal((await page.getByTestId('changelog-error').textContent()).trim(), 'Failed to load changelog (500)');
  await page.keyboard.press('Escape');
});

const pinnedNames = () => page.getByTestId('pinned-server').evaluateAll((items) => items.map((b) => b.getAttribute('aria-label')));
const storedPinned = () => page.evaluate(() => JSON.parse(localStorage.getItem('pinnedServers')));

test('pinned servers are reconciled with the user\'s servers and lead to their pages', async () => {
  await page.evaluate(() => {
    localStorage.setItem(
      'pinnedServers',
      JSON.stringify([
        { index: 1, s_id: 'srv-nordrassil', name: 'Old name', logo: '' },
        { index: 0, s_id: 'deleted-server', name: 'Gone', logo: '' },
        { index: 0, s_id: 'srv-kezan', name: 'Kezan', logo: '' },
        { index: 2, s_id: 'srv-everlook', name: 'Everlook Classic', logo: '' },
      ]),
    );
    window.dispatchEvent(new CustomEvent('pinnedServersUpdated'));
  });
  await page.waitForFunction(() => document.querySelectorAll('[data-testid=pinned-server]').length === 3);
  assert.deepEqual(await pinnedNames(), ['Nordrassil', 'Kezan', 'Everlook Classic']);
  const stored = await storedPinned();
  assert.deepEqual(stored.map((e) => [e.s_id, e.index, e.name]), [['srv-nordrassil', 1, 'Nordrassil'], ['srv-kezan', 0, 'Kezan'], ['srv-everlook', 2, 'Everlook Classic']]);
  assert.match(stored[0].logo, /\/wp-content\/uploads\/logos\/nordrassil\.png$/);
  assert.equal(stored[2].logo, 'public/default-image.jpg');

  await page.getByTestId('pinned-server').nth(1).click();
  await waitForHash(playwrightDriver(page), /^#\/server\/srv-kezan$/);
  await page.getByTestId('pinned-server').nth(0).focus();
  await page.keyboard.press('Enter');
  await waitForHash(playwrightDriver(page), /^#\/server\/srv-nordrassil$/);
});

test('the side navigation, compact and full, in English and German', async () => {
  await page.getByTestId('nav-news').click();
  await page.getByTestId('news-card').first().waitFor();
  const nav = page.getByTestId('sidenav');
  assert.equal(await nav.getAttribute('data-collapsed'), 'true');
  assert.equal((await nav.boundingBox()).width, 65);
  assert.equal((await page.getByTestId('sidenav-version').textContent()).trim(), 'Version 2.0.4');
  await page.locator('.sidenav-avatar img.shown').waitFor();
  await shot('sidenav-compact-en');

  const full = { compactMode: false, autoHide: false, animationSpeed: 'none' };
  await page.evaluate((s) => {
    localStorage.setItem('sidebarSettings', JSON.stringify(s));
    window.dispatchEvent(new CustomEvent('sidebarSettingsChanged', { detail: s }));
  }, full);
  await page.waitForFunction(() => document.querySelector('[data-testid=sidenav]').getBoundingClientRect().width === 250);
  assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--sidebar-width').trim()), '250px');
  await shot('sidenav-full-en');
  await setLanguage('de');
  await shot('sidenav-full-de');
  await page.evaluate(() => {
    localStorage.setItem('sidebarSettings', JSON.stringify({ compactMode: true, animationSpeed: 'none' }));
    window.dispatchEvent(new CustomEvent('sidebarSettingsChanged'));
  });
  await page.waitForFunction(() => document.querySelector('[data-testid=sidenav]').getBoundingClientRect().width === 65);
  await page.getByTestId('nav-news').hover();
  await page.locator('.tip').filter({ hasText: 'Neuigkeiten' }).waitFor();
  await shot('sidenav-compact-de', { keepPointer: true });
  await setLanguage('en');
});

test('auto-hide keeps the navigation narrow until the pointer is over it', async () => {
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('sidebarSettingsChanged', { detail: { compactMode: false, autoHide: true, animationSpeed: 'none' } })));
  const width = () => page.evaluate(() => document.querySelector('[data-testid=sidenav]').getBoundingClientRect().width);
  await page.mouse.move(700, 400);
  await page.waitForFunction(() => document.querySelector('[data-testid=sidenav]').getBoundingClientRect().width === 65);
  await page.mouse.move(30, 300);
  await page.waitForFunction(() => document.querySelector('[data-testid=sidenav]').getBoundingClientRect().width === 250);
  assert.equal(await width(), 250);
  await page.evaluate(() => window.dispatchEvent(new CustomEvent('sidebarSettingsChanged', { detail: { compactMode: false, autoHide: false, animationSpeed: 'none' } })));
});

test('pinned servers reorder by dragging, without navigating', async () => {
  const hashBefore = new URL(page.url()).hash;
  const items = page.getByTestId('pinned-server');
  const first = await items.nth(0).boundingBox();
  const third = await items.nth(2).boundingBox();
  await page.mouse.move(first.x + 40, first.y + first.height / 2);
  await page.mouse.down();
  // Below the threshold nothing moves.
  await page.mouse.move(first.x + 40, first.y + first.height / 2 + 4);
  assert.equal(await page.locator('.sidenav-floating').count(), 0);
  await page.mouse.move(first.x + 40, third.y + third.height / 2, { steps: 8 });
  await page.locator('.sidenav-floating').waitFor();
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelectorAll('.sidenav-floating').length === 0);
  assert.deepEqual(await pinnedNames(), ['Kezan', 'Everlook Classic', 'Nordrassil']);
  assert.deepEqual((await storedPinned()).map((e) => e.s_id), ['srv-kezan', 'srv-everlook', 'srv-nordrassil']);
  assert.equal(new URL(page.url()).hash, hashBefore);
});

test('a right click asks to unpin, and confirming removes the entry', async () => {
  await page.getByTestId('pinned-server').nth(1).click({ button: 'right' });
  const dialog = page.getByTestId('unpin-dialog');
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /Everlook Classic will no longer be pinned/);
  await page.getByTestId('confirm-cancel').click();
  assert.equal((await pinnedNames()).length, 3);
  await page.getByTestId('pinned-server').nth(1).click({ button: 'right' });
  await page.getByTestId('confirm-ok').click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid=pinned-server]').length === 2);
  assert.deepEqual((await storedPinned()).map((e) => e.s_id), ['srv-kezan', 'srv-nordrassil']);
});
