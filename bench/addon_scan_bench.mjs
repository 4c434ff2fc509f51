#!/usr/bin/env node
// Scan of an AddOns folder holding 300 installed addons against a 2,000-entry catalogue, in
// browser mode against the stand-in web service on loopback, with warm caches (the catalogue
// is loaded by a first scan, then served from the engine's cache). Target: under 500 ms a
// scan. Prints the figures and where the time goes.
//   node bench/addon_scan_bench.mjs [RUNS]        (default 20)
// Needs a build (build/brimvale, or BRIMVALE_BINARY) and Chromium (scripts/bootstrap.sh).
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('..', import.meta.url));
process.env.BRIMVALE_BINARY ??= join(root, 'build', 'brimvale');
const { launchChromium, makeHome, removeHome, startServe, stopServe } = await import('../tests/e2e/serve_harness.mjs');
const runs = Number(process.argv[2] ?? 20);
const INSTALLED = 300;
const WITHOUT_METADATA = 30;

const home = makeHome();
const servicesState = join(home, 'services');
const services = spawn(process.execPath, [join(root, 'tests/fixtures/services/server.js'), '--state-dir', servicesState, '--exit-on-stdin-eof'], {
  stdio: ['pipe', 'pipe', 'inherit'],
});
await new Promise((resolve) => createInterface({ input: services.stdout }).once('line', resolve));
const ready = JSON.parse(readFileSync(join(servicesState, 'ready.json'), 'utf8'));

// The game: 300 addons of the bench catalogue, most installed by the program (metadata file),
// some copied in by hand (matched by folder name; the first scan adopts them).
const game = join(home, 'game');
execFileSync(process.execPath, [join(root, 'scripts/demo-game.mjs'), game]);
const addons = join(game, 'Interface', 'AddOns');
for (let i = 0; i < INSTALLED; i += 1) {
  const folders = [`BenchAddon${i}`, ...(i % 10 === 0 ? [`BenchAddon${i}_Options`] : [])];
  for (const folder of folders) {
    mkdirSync(join(addons, folder), { recursive: true });
    writeFileSync(join(addons, folder, `${folder}.toc`), `## Interface: 30300\r\n## Title: Bench Addon ${i}\r\n## Version: 1.${i % 7}.0\r\n`);
    writeFileSync(join(addons, folder, `${folder}.lua`), `-- ${folder}\n`);
  }
  if (i >= WITHOUT_METADATA) {
    writeFileSync(
      join(addons, folders[0], `${folders[0]}.brimvale`),
      `ID: ${900001 + i}\nFolders: ${folders.join(',')}\nFilename: bench-addon-${i}-1.${i % 7}.0.zip\nWordPressVersion: 1.${i % 7}.0\nUpdatedAt: 2024-01-01T00:00:00.000Z`,
    );
  }
}

const { server, url } = await startServe(home, { BRIMVALE_CONFIG: ready.configFile });
const context = await launchChromium(join(home, 'chromium-profile'));
try {
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(url);
  await page.waitForFunction(() => Boolean(window.__brimvaleAddons), null, { timeout: 60_000 });
  const result = await page.evaluate(
    async ([gameDir, count]) => {
      const engine = await window.__brimvaleAddons.engine();
      const options = { expansion: 'bench', silent: true };
      const invoke = async (name, args) => {
        const response = await fetch('/api/invoke', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ name, args }) });
        return response.json();
      };
      const started = performance.now();
      const first = await engine.scanInstalledAddons(gameDir, options);
      const cold = performance.now() - started;
      const addonsDir = (await engine.resolveAddonsDir(gameDir)).addonsDir;
      const scans = [];
      const folderScans = [];
      let entries = 0;
      for (let i = 0; i < count; i += 1) {
        let t = performance.now();
        entries = Object.keys(await engine.scanInstalledAddons(gameDir, options)).length;
        scans.push(performance.now() - t);
        t = performance.now();
        await invoke('scan_addon_folder_metadata', { addonsDir });
        folderScans.push(performance.now() - t);
      }
      // One bridge round trip with nothing to do, for the fixed cost of each call.
      const trips = [];
      for (let i = 0; i < count; i += 1) {
        const t = performance.now();
        await invoke('resolve_addons_dir', { directoryPath: gameDir });
        trips.push(performance.now() - t);
      }
      return { cold, firstEntries: Object.keys(first).length, entries, scans, folderScans, trips };
    },
    [game, runs],
  );
  const stats = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
    return { min: sorted[0], median: at(0.5), p90: at(0.9), max: sorted.at(-1) };
  };
  const fmt = (s) => `median ${s.median.toFixed(1)} ms, p90 ${s.p90.toFixed(1)} ms, min ${s.min.toFixed(1)} ms, max ${s.max.toFixed(1)} ms`;
  const scan = stats(result.scans);
  const folder = stats(result.folderScans);
  const trip = stats(result.trips);
  console.log(`machine: ${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`AddOns: ${INSTALLED} addons (${INSTALLED + INSTALLED / 10} folders), catalogue: 2,000 records, ${runs} warm scans`);
  console.log(`first scan (loads the catalogue, adopts ${WITHOUT_METADATA} folders): ${result.cold.toFixed(1)} ms, ${result.firstEntries} addons`);
  console.log(`warm scan:                         ${fmt(scan)}  (${result.entries} addons)`);
  console.log(`  scan_addon_folder_metadata alone: ${fmt(folder)}`);
  console.log(`  one bridge round trip:            ${fmt(trip)}`);
  console.log(`  the rest (matching in the page; the undo purge runs beside the folder scan): about ${(scan.median - folder.median).toFixed(1)} ms`);
  console.log(`target: under 500 ms a scan -> ${scan.median < 500 ? 'met' : 'MISSED'}`);
} finally {
  await context.close();
  await stopServe(server);
  services.stdin.end();
  removeHome(home);
}
