// The addon engine against the real core in browser mode, with the stand-in web service and
// GitHub: install, update, failed updates that must leave the installed version byte for byte
// as it was, delete and undo, a variation switch, and a GitHub import with a branch. The page
// is driven through its browser-mode test handle (window.__brimvaleAddons).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';

const root = fileURLToPath(new URL('../..', import.meta.url));
const EXPANSION = 'wotlk';

let home, services, servicesState, server, url, context, page, game, addons;

/** Every file below `dir` with a hash of its bytes; folders as entries of their own. */
function tree(dir) {
  const out = {};
  const walk = (path) => {
    for (const name of readdirSync(path).sort()) {
      const full = join(path, name);
      const rel = relative(dir, full);
      if (statSync(full).isDirectory()) {
        out[`${rel}/`] = 'dir';
        walk(full);
      } else {
        out[rel] = createHash('sha256').update(readFileSync(full)).digest('hex');
      }
    }
  };
  if (existsSync(dir)) walk(dir);
  return out;
}

/**
 * Waits until a folder is empty. The core deletes by renaming into a trash entry and removing
 * that in the background, so a folder empties a moment after the command that deleted from it.
 */
async function emptied(dir, ms = 30_000) {
  const end = Date.now() + ms;
  for (;;) {
    const left = readdirSync(dir);
    if (left.length === 0) return;
    if (Date.now() > end) assert.deepEqual(left, [], `${dir} stayed non-empty`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/** AddOns without the program's own entries. */
function listing() {
  return readdirSync(addons).filter((name) => !name.startsWith('.')).sort();
}

function startServices(stateDir) {
  const child = spawn(process.execPath, [join(root, 'tests/fixtures/services/server.js'), '--state-dir', stateDir, '--exit-on-stdin-eof'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('stand-in services did not start')), 30_000);
    child.once('exit', (code) => reject(new Error(`stand-in services ended early (${code})`)));
    createInterface({ input: child.stdout }).once('line', () => {
      clearTimeout(timer);
      resolve({ child, ready: JSON.parse(readFileSync(join(stateDir, 'ready.json'), 'utf8')) });
    });
  });
}

/** Calls a method of the page's addon handle; answers { value | error, toasts }. */
function engine(method, ...args) {
  return page.evaluate(async ([m, a]) => window.__brimvaleAddons[m](...a), [method, args]);
}

function tocVersion(folder) {
  const text = readFileSync(join(addons, folder, `${folder}.toc`), 'utf8');
  return /## Version: (.*)/.exec(text)?.[1]?.trim();
}

before(async () => {
  home = makeHome();
  servicesState = join(home, 'services');
  services = await startServices(servicesState);
  game = join(home, 'game');
  execFileSync(process.execPath, [join(root, 'scripts/demo-game.mjs'), game]);
  addons = join(game, 'Interface', 'AddOns');
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.ready.configFile }));
  context = await launchChromium(join(home, 'chromium-profile'));
  page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await page.waitForFunction(() => Boolean(window.__brimvaleAddons), null, { timeout: 30_000 });
});

after(async () => {
  await context?.close();
  if (server) await stopServe(server);
  services?.child.stdin.end();
  removeHome(home);
});

test('a scan finds the demo addons, adopts them and sees the newer catalogue version', async () => {
  const { value, error } = await engine('scan', game, EXPANSION);
  assert.equal(error, undefined);
  assert.deepEqual(Object.keys(value).sort(), ['DemoBags', 'DemoMeter']);
  assert.equal(value.DemoBags.id, 3001);
  assert.equal(value.DemoBags.localVersion, '1.2.0');
  assert.match(readFileSync(join(addons, 'DemoBags', 'DemoBags.brimvale'), 'utf8'), /^ID: 3001\nFolders: DemoBags\nFilename: demo-bags-1.3.0.zip\nUpdatedAt: /);
});

test('install: a wrapped archive becomes the addon folders, with metadata and the download listed', async () => {
  const { value, toasts } = await engine('install', game, EXPANSION, 3014);
  assert.equal(value, true);
  assert.deepEqual(listing(), ['DemoBags', 'DemoMeter', 'QuestLogPlus', 'QuestLogPlus_Data']);
  assert.ok(!existsSync(join(addons, 'README.md')));
  const meta = readFileSync(join(addons, 'QuestLogPlus', 'QuestLogPlus.brimvale'), 'utf8');
  assert.match(meta, /^ID: 3014\nFolders: QuestLogPlus,QuestLogPlus_Data\nFilename: quest-log-plus-1\.13\.2\.zip\nWordPressVersion: 1\.13\.2\n/);
  assert.ok(toasts.some((t) => t.message === 'Your addon was installed!'));
  // Nothing left behind in the user data folder.
  const userData = join(home, '.local', 'share', 'com.brimvale.app');
  assert.deepEqual(readdirSync(userData).filter((n) => n.endsWith('.zip')), []);
  await emptied(join(userData, 'addon-jobs'));
  await page.waitForFunction(() => window.__brimvaleAddons.downloads().finished.length > 0);
});

test('install: a versioned folder name is canonical and gets the catalogue version stamped', async () => {
  const { value } = await engine('install', game, EXPANSION, 3015);
  assert.equal(value, true);
  assert.ok(listing().includes('CDTimers'));
  assert.equal(tocVersion('CDTimers'), '1.14.2');
});

test('update: the newer catalogue version replaces the demo copy', async () => {
  const { value } = await engine('update', game, EXPANSION, 3001);
  assert.equal(value, true);
  assert.equal(tocVersion('DemoBags'), '1.3.0');
  assert.match(readFileSync(join(addons, 'DemoBags', 'DemoBags.brimvale'), 'utf8'), /WordPressVersion: 1\.3\.0/);
});

/** An older copy of a catalogue addon, as an earlier install would have left it. */
function oldCopy(folder, id) {
  mkdirSync(join(addons, folder), { recursive: true });
  writeFileSync(join(addons, folder, `${folder}.toc`), `## Interface: 30300\r\n## Title: ${folder}\r\n## Version: 0.1\r\n`);
  writeFileSync(join(addons, folder, `${folder}.lua`), `-- ${folder} 0.1, with the user's edits\n`);
  writeFileSync(join(addons, folder, `${folder}.brimvale`), `ID: ${id}\nFolders: ${folder}\nFilename: old.zip\nWordPressVersion: 0.1`);
}

for (const [name, folder, id, message] of [
  ['an HTML page with 200', 'Pretender', 3009, /did not return a ZIP archive/],
  ['a truncated archive', 'Halfway', 3010, /couldn't be installed/],
  ['an archive with ../ entries', 'Slippery', 3008, /path traversal/],
]) {
  test(`a failed update (${name}) leaves the installed version byte for byte`, async () => {
    oldCopy(folder, id);
    const wtf = tree(join(game, 'WTF'));
    const before = tree(addons);
    const { value, toasts } = await engine('update', game, EXPANSION, id);
    assert.equal(value, false);
    assert.deepEqual(tree(addons), before);
    assert.deepEqual(tree(join(game, 'WTF')), wtf);
    assert.ok(toasts.some((t) => t.type === 'danger' && message.test(t.message)), JSON.stringify(toasts));
  });
}

test('a failed update (a file held open) leaves the installed version byte for byte', async () => {
  await engine('install', game, EXPANSION, 3012);
  oldCopy('BagSorter', 3012);
  const before = tree(addons);
  const holder = spawn('flock', ['--exclusive', join(addons, 'BagSorter', 'BagSorter.lua'), 'sh', '-c', 'echo locked; exec sleep 600'], {
    stdio: ['ignore', 'pipe', 'inherit'],
    detached: true,
  });
  try {
    await new Promise((resolve) => createInterface({ input: holder.stdout }).once('line', resolve));
    const { value, toasts } = await engine('update', game, EXPANSION, 3012);
    assert.equal(value, false);
    assert.deepEqual(tree(addons), before);
    assert.ok(toasts.some((t) => /Cannot update BagSorter because 1 file\(s\) are in use/.test(t.message)), JSON.stringify(toasts));
  } finally {
    process.kill(-holder.pid, 'SIGKILL');
  }
});

test('the hostile folder name is refused before anything is downloaded', async () => {
  const before = tree(game);
  const { value, toasts } = await engine('install', game, EXPANSION, 3011);
  assert.equal(value, false);
  assert.deepEqual(toasts.map((t) => t.message), ['Main folder not found for "Escape Artist"']);
  assert.deepEqual(tree(game), before);
});

test('delete and undo put the folders back; an undo after leaving says it is too late', async () => {
  const before = tree(join(addons, 'QuestLogPlus'));
  const removed = await engine('remove', game, EXPANSION, 'QuestLogPlus');
  assert.deepEqual(removed.value.folders, ['QuestLogPlus', 'QuestLogPlus_Data']);
  assert.ok(!listing().includes('QuestLogPlus'));
  const undone = await engine('undo', removed.value.undoId);
  assert.equal(undone.value, true);
  assert.deepEqual(tree(join(addons, 'QuestLogPlus')), before);

  const again = await engine('remove', game, EXPANSION, 'QuestLogPlus');
  await engine('leave', game);
  const late = await engine('undo', again.value.undoId);
  assert.equal(late.value, false);
  assert.deepEqual(late.toasts.map((t) => t.message), ['The deleted addon(s) can no longer be restored.']);
  assert.ok(!listing().includes('QuestLogPlus'));
  await emptied(join(game, 'Interface', '.brimvale-undo'));
});

test('switching variations replaces the parent with the variation', async () => {
  assert.equal((await engine('install', game, EXPANSION, 3005)).value, true);
  assert.ok(listing().includes('NamePlates_Skins'));
  const { value, toasts } = await engine('switchVariation', game, EXPANSION, 3006);
  assert.equal(value, true, JSON.stringify(toasts));
  assert.ok(!listing().includes('NamePlates_Skins'));
  assert.match(readFileSync(join(addons, 'NamePlates', 'NamePlates.brimvale'), 'utf8'), /^ID: 3006\n/);
});

test('a GitHub import takes the branch for the expansion, and an update follows its moving head', async () => {
  const imported = await engine('importRepository', game, EXPANSION, 'https://github.com/brimvale-test/QuestLines');
  assert.equal(imported.error, undefined, JSON.stringify(imported));
  assert.deepEqual(imported.value, { status: 'installed', folders: ['QuestLines', 'QuestLines_Config'], gitRef: 'wotlk' });
  assert.match(readFileSync(join(addons, 'QuestLines', 'QuestLines.lua'), 'utf8'), /at wotlk /);
  for (const toc of ['QuestLines.toc', 'QuestLines_Vanilla.toc', 'QuestLines-Wrath.toc', 'Libs/LibStub/LibStub.lua']) {
    assert.ok(existsSync(join(addons, 'QuestLines', toc)), toc);
  }
  const meta = readFileSync(join(addons, 'QuestLines_Config', 'QuestLines_Config.brimvale'), 'utf8');
  assert.match(meta, /^ID: 0\nFolders: QuestLines,QuestLines_Config\nGitFingerprint: [0-9a-f]{7}\nGitRef: wotlk\nRepoUrl: https:\/\/github.com\/brimvale-test\/QuestLines\nRepoName: QuestLines\nRepoImport: true\n$/);

  // The stand-in's test CA is known to curl here, not to Node's fetch.
  execFileSync('curl', ['-sf', '--cacert', services.ready.caFile, '-X', 'POST',
    `https://github.localhost:${services.ready.port}/_stand-in/push/brimvale-test/QuestLines/wotlk`]);
  const scanned = await engine('scanFresh', game, EXPANSION);
  assert.equal(scanned.value.QuestLines.repoNeedsUpdate, true);
  const updated = await engine('updateRepository', game, EXPANSION, 'QuestLines');
  assert.equal(updated.value, true, JSON.stringify(updated));
  const head = execFileSync('curl', ['-sf', '--cacert', services.ready.caFile,
    `https://api.github.localhost:${services.ready.port}/repos/brimvale-test/QuestLines/commits/wotlk`]);
  const sha = JSON.parse(head).sha.slice(0, 7);
  assert.match(readFileSync(join(addons, 'QuestLines', 'QuestLines.lua'), 'utf8'), new RegExp(`at wotlk ${sha}`));
  assert.equal((await engine('scanFresh', game, EXPANSION)).value.QuestLines.repoNeedsUpdate, false);
});
