// The Classic addons tabs in browser mode, as a guest with a wotlk-classic server on the
// sample game, against the stand-in CurseForge: a read-only AddOns folder fixed from the
// permission dialog, browse by category, install (tracking file
// on disk), install a mod whose files carry no download address, change version, updates
// that get a web page or a cut archive instead of an archive (nothing changes), a real
// update, delete with undo across a tab switch, and an addon folder that survives a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { playwrightDriver, until } from './flows.mjs';
import { artifacts, invokeFromPage, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

const demoGameScript = fileURLToPath(new URL('../../scripts/demo-game.mjs', import.meta.url));
let services, home, serve, context, page, work, game;

const addonsDir = () => join(game, 'Interface', 'AddOns');
const trackingFile = (id) => join(addonsDir(), '.brimvale-classic', `${id}.json`);
// null while there is none, or while the program is still writing it (the next poll reads it whole).
const tracked = (id) => {
  try {
    return JSON.parse(readFileSync(trackingFile(id), 'utf8'));
  } catch {
    return null;
  }
};
const card = (name) => page.locator('[data-testid="classic-card"]', { has: page.getByTestId('classic-card-name').getByText(name, { exact: true }) });
const row = (id) => page.locator(`[data-testid="classic-installed-row"][data-addon-id="${id}"]`);
const toastWith = (text) => page.getByTestId('toast').filter({ hasText: text });

before(async () => {
  services = await startServices();
  home = makeHome();
  work = mkdtempSync(join(tmpdir(), 'brimvale-classic-'));
  game = join(work, 'game');
  execFileSync(process.execPath, [demoGameScript, game]);
  ({ server: serve } = await startServe(home, { BRIMVALE_CONFIG: services.configFile }).then(async (started) => {
    context = await launchChromium(join(work, 'profile'), { viewport: { width: 1280, height: 800 }, ignoreHTTPSErrors: true });
    page = context.pages()[0] ?? (await context.newPage());
    await page.goto(started.url);
    return started;
  }));
});

after(async () => {
  await context?.close();
  await stopServe(serve);
  await services?.stop();
  removeHome(home);
  removeHome(work);
});

test('a guest browses, installs, changes version, updates and deletes CurseForge addons', async () => {
  try {
    await classicFlow();
  } catch (error) {
    await page.screenshot({ path: join(artifacts, 'classic-failure.png') }).catch(() => undefined);
    throw error;
  }
});

async function openServer() {
  const driver = playwrightDriver(page);
  await page.goto(page.url().replace(/#.*$/, '#/server/srv-classic'));
  await driver.waitFor('page-server');
}

async function classicFlow() {
  const driver = playwrightDriver(page);
  await driver.waitFor('login-guest');
  await driver.click('login-guest');
  await driver.waitFor('sidenav');
  const server = {
    s_id: 'srv-classic', s_name: 'Classic Realm', s_version: 'wotlk-classic', s_path: join(game, 'Wow.exe'), s_dir: game,
    s_realmlist: 'logon.classic-realm.localhost', s_image: 'public/default-image.jpg', s_order: 0,
  };
  assert.equal((await invokeFromPage(page, 'store_guest_session', { guestData: { servers: [server] } })).result.success, true);

  // A read-only AddOns folder: opening the page offers to fix it, and the fix makes it writable.
  chmodSync(addonsDir(), 0o555);
  await openServer();
  await driver.waitFor('folder-permission-dialog');
  assert.match(await driver.text('folder-permission-dialog'), /AddOns folder is read-only/);
  await page.screenshot({ path: join(artifacts, 'classic-permission-dialog.png') });
  await driver.click('permission-fix');
  await toastWith('AddOns folder permissions fixed.').waitFor({ timeout: 30_000 });
  await driver.waitFor('folder-permission-dialog', { state: 'detached' });
  assert.ok(statSync(addonsDir()).mode & 0o200, 'the owner may write again');

  // Browse: one category, then install an addon with two folders.
  await driver.click('tab-browseAddons');
  await driver.waitFor('classic-card');
  // The logos of the cards in view, before the picture is taken.
  await until(() => page.evaluate(() => [...document.querySelectorAll('.classic-card .classic-logo')].slice(0, 4).every((img) => img.complete && img.naturalWidth > 0)), 'the logos');
  await page.screenshot({ path: join(artifacts, 'classic-browse.png') });
  for (const view of ['simple', 'grid']) {
    await driver.click(`view-${view}`);
    await until(async () => (await page.getByTestId('classic-list').getAttribute('class')).includes(`view-${view}`), `the ${view} view`);
    await page.screenshot({ path: join(artifacts, `classic-browse-${view}.png`) });
  }
  await driver.click('view-default');
  await driver.click('classic-categories');
  await page.getByTestId('classic-category-1020').locator('input').check();
  await until(async () => (await driver.text('classic-total')) === 'Addons found: 3', 'the Bags & Inventory results');
  const names = await page.getByTestId('classic-card-name').allTextContents();
  assert.deepEqual(names.sort(), ['Bag Sorter', 'Bag Warden Wotlk', 'Chat Tidy Wotlk']);
  await page.mouse.click(1200, 120);
  await driver.waitFor('classic-category-panel', { state: 'detached' });
  await card('Bag Warden Wotlk').getByTestId('classic-install').click();
  await card('Bag Warden Wotlk').getByTestId('classic-card-installed').waitFor({ timeout: 30_000 });
  const bags = tracked(2202);
  assert.equal(bags.fileId, 32022, 'the newest release for 3.4.4');
  assert.deepEqual(bags.modules.sort(), ['BagWardenWotlk', 'BagWardenWotlk_Options']);
  assert.deepEqual(bags.gameVersions, ['3.4.4']);
  assert.ok(existsSync(join(addonsDir(), 'BagWardenWotlk', 'BagWardenWotlk.toc')));
  await page.screenshot({ path: join(artifacts, 'classic-installed-card.png') });
  // One of the first fixture mods, whose only wotlk file is for 3.4.3.
  await card('Bag Sorter').getByTestId('classic-install').click();
  await card('Bag Sorter').getByTestId('classic-card-installed').waitFor({ timeout: 30_000 });
  assert.equal(tracked(1002).fileId, 5003);
  assert.ok(existsSync(join(addonsDir(), 'BagSorter', 'BagSorter.toc')));
  // Hide installed leaves only the third.
  await page.getByTestId('hide-installed').check();
  await until(async () => (await page.getByTestId('classic-card-name').allTextContents()).join() === 'Chat Tidy Wotlk', 'only the addon not installed');
  await page.getByTestId('hide-installed').uncheck();
  await until(async () => (await page.getByTestId('classic-card').count()) === 3, 'all three again');

  // A mod whose files have no downloadUrl installs through the download-url API.
  await driver.click('classic-categories');
  await page.getByTestId('classic-category-1020').locator('input').uncheck();
  await page.mouse.click(1200, 120);
  await driver.waitFor('classic-category-panel', { state: 'detached' });
  await driver.fill('global-search', 'Cdn Only');
  await until(async () => (await driver.text('classic-total')) === 'Addons found: 1', 'the search result');
  await card('Cdn Only Frames').getByTestId('classic-install').click();
  await card('Cdn Only Frames').getByTestId('classic-card-installed').waitFor({ timeout: 30_000 });
  assert.equal(tracked(2201).fileId, 32012);

  // The details dialog.
  await driver.fill('global-search', 'Bag Warden Wotlk');
  await until(async () => (await driver.text('classic-total')) === 'Addons found: 1', 'one result');
  await card('Bag Warden Wotlk').locator('.classic-card-main').click();
  await driver.waitFor('classic-details');
  assert.match(await driver.text('classic-details-summary'), /keeps the bags & inventory side/);
  await until(() => page.evaluate(() => [...document.querySelectorAll('.classic-shots img')].every((img) => img.complete && img.naturalWidth > 0)), 'the screenshots');
  await page.screenshot({ path: join(artifacts, 'classic-details.png') });
  await page.keyboard.press('Escape');
  await driver.waitFor('classic-details', { state: 'detached' });
  await driver.fill('global-search', '');

  // My Addons: all three listed; change Bag Warden's version to 3.4.3.
  await driver.click('tab-myAddons');
  await until(async () => (await page.getByTestId('classic-installed-row').count()) === 3, 'three installed rows');
  await page.screenshot({ path: join(artifacts, 'classic-my-addons.png') });
  await row(2202).getByTestId('classic-row-menu').click();
  await driver.click('classic-menu-versions');
  await page.screenshot({ path: join(artifacts, 'classic-change-version.png') });
  await driver.click('classic-version-3.4.3');
  await until(() => tracked(2202)?.fileId === 32021, 'the 3.4.3 file');
  assert.deepEqual(tracked(2202).gameVersions, ['3.4.3']);
  assert.equal(tracked(2202).installDate, bags.installDate, 'the first install date is kept');

  // Cdn Only Frames as if installed before 1.1.0 was published.
  writeFileSync(trackingFile(2201), JSON.stringify({ ...tracked(2201), fileId: 32011, version: 'AuctionLedgerWotlk 1.0.0', gameVersions: ['3.4.4'] }, null, 2));
  const outdated = readFileSync(trackingFile(2201), 'utf8');
  await page.reload();
  await driver.click('tab-myAddons');
  await row(2201).getByTestId('classic-update').waitFor({ timeout: 30_000 });

  // The CDN answers a web page: the update fails and nothing changes.
  await services.faults({ match: { role: 'curseforgeCdn', path: '/files/*' }, fault: { status: 200, bytes: 2000, prefix: '<!doctype html>', type: 'text/html' }, times: 50 });
  await row(2201).getByTestId('classic-update').click();
  await toastWith('Failed to update Cdn Only Frames').waitFor({ timeout: 30_000 });
  assert.equal(readFileSync(trackingFile(2201), 'utf8'), outdated);
  assert.ok(existsSync(join(addonsDir(), 'CdnOnlyFrames', 'CdnOnlyFrames.toc')));
  await services.reset();

  // The CDN cuts the archive short: the same, nothing changes.
  await toastWith('Failed to update Cdn Only Frames').waitFor({ state: 'detached', timeout: 30_000 });
  await services.faults({ match: { role: 'curseforgeCdn', path: '/files/*' }, fault: { truncate: 200 }, times: 50 });
  await row(2201).getByTestId('classic-update').click();
  await toastWith('Failed to update Cdn Only Frames').waitFor({ timeout: 30_000 });
  assert.equal(readFileSync(trackingFile(2201), 'utf8'), outdated);
  assert.ok(existsSync(join(addonsDir(), 'CdnOnlyFrames', 'CdnOnlyFrames.toc')));
  await services.reset();

  // Now the update goes through (the files have no downloadUrl either).
  await row(2201).getByTestId('classic-update').click();
  await until(() => tracked(2201)?.fileId === 32012, 'the update to 1.1.0');
  await toastWith('Cdn Only Frames updated successfully!').waitFor();

  // Delete with undo.
  await row(2202).getByTestId('classic-row-menu').click();
  await driver.click('classic-menu-delete');
  await until(() => !existsSync(join(addonsDir(), 'BagWardenWotlk')) && !existsSync(trackingFile(2202)), 'the deletion');
  await until(async () => (await page.getByTestId('classic-installed-row').count()) === 2, 'two rows left');
  assert.ok(existsSync(trackingFile(2201)), 'the other tracking file stays');
  await page.screenshot({ path: join(artifacts, 'classic-deleted-undo.png') });
  // Leaving My Addons and coming back while Undo is on offer keeps what Undo restores.
  await driver.click('tab-browseAddons');
  await driver.waitFor('classic-browse');
  await driver.click('tab-myAddons');
  await driver.waitFor('classic-installed');
  await toastWith('was deleted').locator('.toast-action').click();
  await until(() => existsSync(join(addonsDir(), 'BagWardenWotlk_Options')) && tracked(2202)?.fileId === 32021, 'the restore');
  await until(async () => (await page.getByTestId('classic-installed-row').count()) === 3, 'all three rows back');

  await foldersFlow();
}

// A folder made on My Addons, Bag Sorter added to it: the chip shows, the folders file (the
// Classic one, keyed by mod id) is written, and after a reload the chip is still there.
async function foldersFlow() {
  const driver = playwrightDriver(page);
  const groupsFile = join(home, '.local', 'share', 'com.brimvale.app', 'addon-grouping-wotlk-classic-srv-classic.json');
  const saved = () => {
    try {
      return JSON.parse(readFileSync(groupsFile, 'utf8'));
    } catch {
      return null;
    }
  };
  await driver.click('manage-groups');
  await driver.click('group-new');
  await driver.fill('group-name', 'Raid');
  await driver.click('group-save');
  await page.getByTestId('group-item').filter({ hasText: 'Raid' }).waitFor();
  await page.getByTestId('groups-dialog').getByRole('button', { name: 'Close' }).click();
  await driver.waitFor('groups-dialog', { state: 'detached' });

  await row(1002).getByTestId('classic-row-menu').click();
  await driver.click('classic-menu-add-group');
  await page.getByTestId('add-to-group').getByTestId('group-choice').check();
  await driver.click('group-move');
  await row(1002).getByTestId('group-chip').filter({ hasText: 'Raid' }).waitFor();
  assert.equal(await row(2201).getByTestId('group-chip').count(), 0);
  await until(() => saved()?.addons?.['1002']?.folderIds?.length === 1, 'the saved folders file');
  assert.deepEqual(saved().folders.map((g) => [g.name, g.addonIds]), [['Raid', ['1002']]]);

  await page.reload();
  await driver.click('tab-myAddons');
  await row(1002).getByTestId('group-chip').filter({ hasText: 'Raid' }).waitFor({ timeout: 30_000 });
  await page.screenshot({ path: join(artifacts, 'classic-folders.png') });
}
