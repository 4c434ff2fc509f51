// The addons page in browser mode, as a guest with the demo game, against the stand-in
// catalogue: My Addons with its statuses, an update, delete with undo and delete that runs
// out its undo, Browse (install, paging, the three views, the server filter), a description
// whose markup must not run, the details images, a variation switch, export and import codes,
// a GitHub import on a chosen branch and the catalogue install over it, and addon folders
// that survive a reload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { artifacts, binary, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { until } from './flows.mjs';
import { startServices } from './services_harness.mjs';

const demoGameScript = fileURLToPath(new URL('../../scripts/demo-game.mjs', import.meta.url));
const SERVER_ID = 'srv-addons';

let services, home, serve, context, page, work, game, addons;

const listing = () => readdirSync(addons).filter((name) => !name.startsWith('.')).sort();
const row = (title) => page.getByTestId('addon-row').filter({ has: page.getByTestId('row-title').getByText(title, { exact: true }) });
// The core replaces a file whole, so a read sees the old or the new groups file, never half of
// one: only a file not written yet is no answer.
function readJson(file) {
  if (!existsSync(file)) return null;
  return JSON.parse(readFileSync(file, 'utf8'));
}
const shot = (name) => page.screenshot({ path: join(artifacts, `addons-page-${name}.png`) });

function counters() {
  const { caFile } = JSON.parse(readFileSync(join(services.dir, 'ready.json'), 'utf8'));
  const out = execFileSync('curl', ['-sf', '--cacert', caFile, services.webUrl('/_stand-in/counters')]);
  return JSON.parse(out.toString('utf8'));
}

async function openServerPage() {
  await page.getByTestId('server-list').waitFor();
  await page.getByTestId('loading-screen').waitFor({ state: 'detached' });
  await page.getByTestId('server-row').first().click();
  await page.getByTestId('page-server').waitFor();
}

async function openTab(id) {
  await page.getByTestId(`tab-${id}`).click();
  await page.getByTestId(`addons-${id}`).waitFor();
}

before(async () => {
  services = await startServices();
  home = makeHome();
  work = mkdtempSync(join(tmpdir(), 'brimvale-addons-page-'));
  game = join(work, 'game');
  execFileSync(process.execPath, [demoGameScript, game]);
  addons = join(game, 'Interface', 'AddOns');
  const server = {
    s_id: SERVER_ID, s_name: 'Addons Realm', s_version: 'wotlk', s_path: join(game, 'Wow.exe'), s_dir: game,
    s_realmlist: 'logon.addons-realm.localhost', s_image: 'public/default-image.jpg',
  };
  const invoke = (name, args) => execFileSync(binary, ['--invoke', name, JSON.stringify(args)], { env: { PATH: process.env.PATH, HOME: home } });
  invoke('store_guest_session', { guestData: { servers: [server] } });
  invoke('set_guest_mode', { isGuest: true });
  ({ server: serve } = await startServe(home, { BRIMVALE_CONFIG: services.configFile }).then(async (started) => {
    // The stand-in's test CA is not Chromium's: without this its pictures would not load.
    context = await launchChromium(join(work, 'profile'), { viewport: { width: 1280, height: 860 }, ignoreHTTPSErrors: true });
    // Every command the page sends, so a test can show that remote markup sent none.
    await context.addInitScript(() => {
      window.__invokeLog = [];
      const original = window.fetch.bind(window);
      window.fetch = (input, init) => {
        if (String(input).includes('/api/invoke') && init?.body) {
          try {
            window.__invokeLog.push(JSON.parse(String(init.body)).name);
          } catch {
            // not JSON: not a command
          }
        }
        return original(input, init);
      };
    });
    page = context.pages()[0] ?? (await context.newPage());
    await page.goto(started.url);
    return started;
  }));
  await openServerPage();
});

after(async () => {
  await context?.close();
  if (serve) await stopServe(serve);
  await services?.stop();
  removeHome(home);
  removeHome(work);
});

test('My Addons lists the demo addons with versions and statuses, and an update reaches the disk', async () => {
  await openTab('myAddons');
  await row('Demo Bags').waitFor();
  assert.equal((await row('Demo Bags').getByTestId('row-version').textContent()).trim(), '1.2.0');
  assert.equal(await row('Demo Bags').getByTestId('row-status').getAttribute('data-status'), 'update');
  assert.equal(await row('Demo Meter').getByTestId('row-status').getAttribute('data-status'), 'updated');
  assert.equal((await page.getByTestId('update-all-badge').textContent()).trim(), '1');
  await until(async () => (await row('Demo Bags').textContent()).includes('Stand-in'), 'the author');
  await shot('my-addons');

  await row('Demo Bags').getByTestId('row-update').click();
  await until(async () => (await row('Demo Bags').getByTestId('row-status').getAttribute('data-status')) === 'updated', 'the update');
  assert.equal((await row('Demo Bags').getByTestId('row-version').textContent()).trim(), '1.3.0');
  assert.match(readFileSync(join(addons, 'DemoBags', 'DemoBags.brimvale'), 'utf8'), /WordPressVersion: 1\.3\.0/);
  assert.equal(await page.getByTestId('update-all').isDisabled(), true);
});

test('install from Browse shows the addon in My Addons with its version', async () => {
  await openTab('browseAddons');
  await page.getByTestId('browse-search').fill('Quest Log');
  const card = page.getByTestId('addon-card').filter({ hasText: 'Quest Log Plus' });
  await card.waitFor();
  await card.getByTestId('card-install').click();
  await until(async () => (await card.getByTestId('card-install').textContent()).trim() === 'Installed', 'the install', 60_000);
  assert.deepEqual(listing().filter((n) => n.startsWith('QuestLogPlus')), ['QuestLogPlus', 'QuestLogPlus_Data']);
  await page.getByTestId('browse-search').fill('');
  await openTab('myAddons');
  await row('Quest Log Plus').waitFor();
  assert.equal((await row('Quest Log Plus').getByTestId('row-version').textContent()).trim(), '1.13.2');
});

test('delete and Undo put the folders back; a delete left to run out is purged and counted', async () => {
  await openTab('myAddons');
  await row('Quest Log Plus').getByTestId('row-menu').click();
  await page.getByTestId('menu-delete').click();
  await until(() => !listing().includes('QuestLogPlus'), 'the folders to go');
  await row('Quest Log Plus').waitFor({ state: 'detached' });
  await page.getByTestId('toast').getByRole('button', { name: 'Undo' }).click();
  await until(() => listing().includes('QuestLogPlus') && listing().includes('QuestLogPlus_Data'), 'the folders to come back');
  await row('Quest Log Plus').waitFor();

  await row('Quest Log Plus').getByTestId('row-menu').click();
  await page.getByTestId('menu-delete').click();
  await until(() => !listing().includes('QuestLogPlus'), 'the folders to go');
  await until(() => counters()['increment_addon_uninstall:wotlk-addons:3014'] === 1, 'the uninstall counter', 40_000);
  // The core removes deleted folders in the background, after renaming them aside.
  await until(() => readdirSync(join(game, 'Interface', '.brimvale-undo')).length === 0, 'the undo batch to be purged');
});

test('infinite paging shows every catalogue entry once; the three views render', async () => {
  await openTab('browseAddons');
  const ids = () => page.getByTestId('addon-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-addon-id')));
  await until(async () => (await ids()).length >= 30, 'the first page');
  for (const view of ['default', 'simple', 'grid']) {
    await page.getByTestId(`view-${view}`).click();
    await shot(`browse-${view}`);
  }
  await page.getByTestId('view-default').click();
  await until(async () => {
    await page.getByTestId('addon-card').last().scrollIntoViewIfNeeded();
    return (await ids()).length >= 75;
  }, '75 cards');
  const all = await ids();
  assert.equal(all.length, 75);
  assert.equal(new Set(all).size, 75);
  assert.equal(await page.evaluate(() => localStorage.getItem('brimvale_browse_view_mode')), 'default');
});

test('a description whose markup carries script runs nothing and sends no command', async () => {
  await openTab('browseAddons');
  await page.getByTestId('browse-search').fill('Shady');
  const card = page.getByTestId('addon-card').filter({ hasText: 'Shady Description' });
  await card.waitFor();
  const before = await page.evaluate(() => window.__invokeLog.length);
  await card.getByTestId('card-title').click();
  const description = page.getByTestId('details-description');
  await description.getByText('Looks harmless.').waitFor();
  await shot('details');
  const html = await description.innerHTML();
  assert.doesNotMatch(html, /onerror|<script|javascript:/i);
  assert.match(html, /href="https:\/\/example\.org\/guide"/);
  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  const calls = await page.evaluate((from) => window.__invokeLog.slice(from), before);
  assert.ok(!calls.includes('open_path'), JSON.stringify(calls));
  await page.getByTestId('details-close').click();
  await page.getByTestId('browse-search').fill('');
});

test('the server filter offers the servers of this expansion and puts their addons first with a badge', async () => {
  await openTab('browseAddons');
  const filter = page.getByTestId('browse-server');
  // The second page of server posts holds one of them.
  await until(async () => (await filter.locator('option').count()) === 3, 'the server options');
  assert.deepEqual(await filter.locator('option').allTextContents(), ['All servers', 'Frostmourne & Friends', 'Server 521']);
  await filter.selectOption({ label: 'Frostmourne & Friends' });
  const titles = () => page.getByTestId('card-title').allTextContents();
  await until(async () => (await titles())[0] === 'Raid Frames', 'the server addons first');
  assert.deepEqual((await titles()).slice(0, 2), ['Raid Frames', 'Sample Addon 50']);
  await shot('browse-server');
  assert.equal(await page.getByTestId('card-server-badge').count(), 2);
  await shot('browse-server');
  await filter.selectOption('');
  await until(async () => (await page.getByTestId('card-server-badge').count()) === 0, 'the filter cleared');
});

test('the details images step through the screenshots and open full size', async () => {
  await openTab('myAddons');
  await row('Demo Bags').getByTestId('row-title').click();
  await page.getByTestId('details-tab-images').click();
  await page.getByTestId('image-carousel').waitFor();
  assert.equal((await page.getByTestId('carousel-position').textContent()).trim(), '1 / 3');
  await page.getByTestId('carousel-next').click();
  assert.equal((await page.getByTestId('carousel-position').textContent()).trim(), '2 / 3');
  assert.match(await page.getByTestId('carousel-image').getAttribute('src'), /demo-bags-2\.png$/);
  await until(() => page.getByTestId('carousel-image').evaluate((img) => img.complete && img.naturalWidth > 1), 'the screenshot');
  await shot('details-images');
  await page.getByTestId('carousel-slide').click();
  await page.getByTestId('image-viewer').waitFor();
  await page.keyboard.press('Escape');
  await page.getByTestId('image-viewer').waitFor({ state: 'detached' });
  // Escape closed the viewer only; the next one closes the dialog.
  await page.getByTestId('addon-details').waitFor();
  await page.keyboard.press('Escape');
  await page.getByTestId('addon-details').waitFor({ state: 'detached' });
});

test('an export code round-trips, and importing a code installs its addons', async () => {
  await openTab('myAddons');
  await page.getByTestId('export-addons').click();
  await page.getByTestId('export-run').click();
  const code = await page.getByTestId('export-code').inputValue();
  const ids = JSON.parse(Buffer.from(code, 'base64').toString('utf8'));
  assert.deepEqual([...ids].sort(), [3001, 3002]);
  await page.keyboard.press('Escape');

  await page.getByTestId('import-addons').click();
  await page.getByTestId('import-code').fill(Buffer.from('[]').toString('base64'));
  await page.getByTestId('import-run').click();
  await page.getByTestId('import-error').waitFor();
  await page.getByTestId('import-code').fill(Buffer.from(JSON.stringify([3015, 3015, -1])).toString('base64'));
  await page.getByTestId('import-run').click();
  await until(async () => (await page.getByTestId('import-counter').textContent().catch(() => '')).trim() === '1 / 1', 'the import', 60_000);
  await page.getByText('Import complete.').waitFor();
  assert.ok(listing().includes('CDTimers'));
  await page.keyboard.press('Escape');
  await row('Cooldown Timers').waitFor();
});

test('Switch variation is offered only for an addon with variations, and switches', async () => {
  await openTab('browseAddons');
  await page.getByTestId('browse-search').fill('Name Plates');
  const card = page.getByTestId('addon-card').filter({ has: page.getByTestId('card-title').getByText('Name Plates', { exact: true }) });
  await card.waitFor();
  await card.getByTestId('card-install').click();
  await until(async () => (await card.getByTestId('card-install').textContent()).trim() === 'Installed', 'the install', 60_000);
  await page.getByTestId('browse-search').fill('');
  await openTab('myAddons');

  await row('Demo Bags').getByTestId('row-menu').click();
  await page.getByTestId('menu-delete').waitFor();
  assert.equal(await page.getByTestId('menu-switch-variation').count(), 0);
  // Any click outside closes the menu.
  await page.getByTestId('my-addons-search').click();
  await page.getByTestId('addon-menu').waitFor({ state: 'detached' });

  await row('Name Plates').getByTestId('row-menu').click();
  // Two folders: Browse folder is a submenu of them.
  await page.getByTestId('menu-browse-folder').click();
  assert.deepEqual(await page.getByTestId('browse-folder-menu').getByRole('menuitem').allTextContents().then((t) => t.map((x) => x.trim())), ['NamePlates', 'NamePlates_Skins']);
  await shot('menu-browse-folder');
  await page.getByTestId('menu-switch-variation').click();
  const dialog = page.getByTestId('variation-dialog');
  await until(async () => (await dialog.getByTestId('variation-choice').count()) === 2, 'the family');
  assert.equal(await dialog.getByTestId('variation-choice').filter({ hasText: /^Name Plates$/ }).isDisabled(), true);
  await dialog.getByTestId('variation-choice').filter({ hasText: 'Name Plates Lite' }).click();
  await until(async () => {
    if (await page.getByTestId('delete-confirm').isVisible().catch(() => false)) await page.getByTestId('delete-confirm-ok').click();
    return (await row('Name Plates Lite').count()) === 1 && (await row('Name Plates').count()) === 0;
  }, 'the switched variation', 60_000);
  assert.match(readFileSync(join(addons, 'NamePlates', 'NamePlates.brimvale'), 'utf8'), /ID: 3006/);
});

test('a GitHub import installs the chosen branch', async () => {
  await openTab('myAddons');
  await page.getByTestId('github-import').click();
  await page.getByTestId('github-url').fill('https://github.com/brimvale-test/QuestLines');
  const branch = page.getByTestId('github-branch');
  await branch.waitFor();
  assert.equal(await branch.inputValue(), 'wotlk');
  await shot('github');
  await branch.selectOption('tbc');
  await page.getByTestId('github-install').click();
  await page.getByTestId('github-dialog').waitFor({ state: 'detached', timeout: 60_000 });
  assert.match(readFileSync(join(addons, 'QuestLines', 'QuestLines.lua'), 'utf8'), /at tbc /);
  await row('QuestLines').or(row('Quest Lines')).first().waitFor();
});

test('installing the catalogue addon over the GitHub import asks first, then replaces it', async () => {
  await openTab('browseAddons');
  await page.getByTestId('browse-search').fill('Quest Lines');
  const card = page.getByTestId('addon-card').filter({ has: page.getByTestId('card-title').getByText('Quest Lines', { exact: true }) });
  await card.waitFor();
  await card.getByTestId('card-install').click();
  const dialog = page.getByTestId('already-installed');
  await dialog.waitFor();
  assert.match(await dialog.textContent(), /You already have this addon installed manually or from a GitHub repository\./);
  await shot('already-installed');
  await dialog.getByTestId('already-installed-install').click();
  await dialog.waitFor({ state: 'detached', timeout: 60_000 });
  await until(() => /ID: 3007/.test(readFileSync(join(addons, 'QuestLines', 'QuestLines.brimvale'), 'utf8')), 'the catalogue metadata');
  assert.doesNotMatch(readFileSync(join(addons, 'QuestLines', 'QuestLines.brimvale'), 'utf8'), /RepoImport: true/);
  // The import's branch stays (the catalogue addon lives in the same repository).
  assert.match(readFileSync(join(addons, 'QuestLines', 'QuestLines.lua'), 'utf8'), /at tbc /);
  assert.ok(existsSync(join(addons, 'QuestLines_Config')));
  await until(async () => (await card.getByTestId('card-install').textContent()).trim() === 'Installed', 'the card to show it installed');
  await page.getByTestId('browse-search').fill('');
});

test('addon folders are saved and survive a reload', async () => {
  await openTab('myAddons');
  await page.getByTestId('manage-groups').click();
  await page.getByTestId('group-new').click();
  await page.getByTestId('group-name').fill('  Raid tools for everyone  ');
  assert.equal((await page.getByTestId('group-name').inputValue()).length, 15);
  await page.getByTestId('group-name').fill('Raid');
  await page.getByTestId('group-save').click();
  await page.getByTestId('group-item').waitFor();
  await shot('groups');
  await page.keyboard.press('Escape');

  await row('Demo Bags').getByTestId('row-menu').click();
  await page.getByTestId('menu-add-group').click();
  await page.getByTestId('group-choice').check();
  await page.getByTestId('group-move').click();
  const file = join(home, '.local', 'share', 'com.brimvale.app', `addon-grouping-wotlk-${SERVER_ID}.json`);
  const saved = await until(() => {
    const text = readJson(file);
    return text?.addons?.['3001'] ? text : null;
  }, 'Demo Bags in the groups file');
  assert.equal(saved.folders[0].name, 'Raid');
  assert.deepEqual(saved.addons['3001'].folderIds, [saved.folders[0].id]);

  // The reload comes back on the same server page (the address keeps it).
  await page.reload();
  await page.getByTestId('loading-screen').waitFor({ state: 'detached' });
  await page.getByTestId('page-server').waitFor();
  await openTab('myAddons');
  await row('Demo Bags').waitFor();
  await page.getByTestId('group-filter').selectOption({ label: 'Raid' });
  await until(async () => (await page.getByTestId('addon-row').count()) === 1, 'the group filter');
  assert.match(await row('Demo Bags').textContent(), /Raid/);
});

test('addon folders reorder by dragging, and several selected addons move into a folder at once', async () => {
  const file = join(home, '.local', 'share', 'com.brimvale.app', `addon-grouping-wotlk-${SERVER_ID}.json`);
  const stored = () => readJson(file);
  await openTab('myAddons');
  await page.getByTestId('group-filter').selectOption('all');
  await page.getByTestId('manage-groups').click();
  await page.getByTestId('group-new').click();
  await page.getByTestId('group-name').fill('PvP');
  await page.getByTestId('group-save').click();
  await until(async () => (await page.getByTestId('group-item').count()) === 2, 'the second folder');

  // Press on the first folder's grip, pass the 6-pixel threshold, and let go over the second.
  const [first, second] = [await page.getByTestId('group-item').nth(0).boundingBox(), await page.getByTestId('group-item').nth(1).boundingBox()];
  await page.mouse.move(first.x + 12, first.y + first.height / 2);
  await page.mouse.down();
  await page.mouse.move(first.x + 12, first.y + first.height / 2 + 8, { steps: 2 });
  await page.mouse.move(first.x + 12, second.y + second.height / 2 + 4, { steps: 5 });
  await page.mouse.up();
  await until(() => stored()?.folders.map((f) => f.name).join() === 'PvP,Raid', 'the new order in the file');
  assert.deepEqual(await page.getByTestId('group-item').locator('.group-name').allTextContents(), ['PvP', 'Raid']);
  await page.keyboard.press('Escape');

  await page.getByTestId('select-all').check();
  const keys = await page.getByTestId('addon-row').evaluateAll((rows) => rows.map((r) => r.getAttribute('data-key')));
  assert.ok(keys.length >= 2, keys.join());
  await page.getByTestId('bulk-add-group').click();
  const picker = page.getByTestId('add-to-group');
  assert.match(await picker.textContent(), new RegExp(`${keys.length} selected addons`));
  await picker.getByLabel('PvP').check();
  await picker.getByTestId('group-move').click();
  const pvp = stored().folders[0].id;
  await until(() => keys.every((key) => stored()?.addons?.[key]?.folderIds.join() === pvp), 'every selected addon in PvP');
  await page.getByTestId('group-filter').selectOption({ label: 'PvP' });
  await until(async () => (await page.getByTestId('addon-row').count()) === keys.length, 'the PvP filter');
});

test('Discover shows its three rails', async () => {
  await openTab('discover');
  for (const rail of ['recently_added', 'installs', 'recently_updated']) {
    await page.getByTestId(`rail-${rail}`).getByTestId('addon-card').first().waitFor();
  }
  await shot('discover');
});
