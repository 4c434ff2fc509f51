// The real window under Xvfb: the program's own self-test waits for the page to show the
// app's name and version (a command round trip through the window's bridge) and for that to
// be painted, captures the window, and checks that an outside navigation leaves the page in
// place. Here we check what it printed and look at the screenshot.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readPng, colourStats } from './png.mjs';
import { startServices } from './services_harness.mjs';

// The page talks to the stand-in web service on loopback, never to the real one.
const services = await startServices();
after(() => services.stop());

const binary = process.env.BRIMVALE_BINARY;
const artifacts = process.env.BRIMVALE_E2E_ARTIFACTS ?? mkdtempSync(join(tmpdir(), 'brimvale-e2e-'));
mkdirSync(artifacts, { recursive: true });

// Only a guard against a hung run: a healthy one takes seconds even on a busy machine, and the
// self-test gives up on a stuck stage by itself well before this. Both runs of this file stay
// inside ctest's limit for it.
const RUN_LIMIT_MS = 135_000;
// After a polite stop, how long the run has to wind down (Xvfb removing its lock) before it is killed.
const STOP_GRACE_MS = 10_000;

const running = new Set();
process.on('exit', () => {
  for (const pid of running) {
    try {
      process.kill(-pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
});

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

// Runs the program's self-test in its own process group (xvfb-run, Xvfb, the program and its
// web processes), so that a run that hangs can be stopped whole.
async function runWindow(extraArgs, screenshot) {
  const home = mkdtempSync(join(tmpdir(), 'brimvale-home-'));
  try {
    const child = spawn(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1920x1080x24', binary, ...extraArgs, '--self-test-screenshot', screenshot],
      {
        env: { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8', BRIMVALE_CONFIG: services.configFile },
        stdio: ['ignore', 'pipe', 'pipe'],
        detached: true,
      },
    );
    running.add(child.pid);
    let stdout = '';
    let stderr = '';
    child.stdout.setEncoding('utf8').on('data', (chunk) => (stdout += chunk));
    child.stderr.setEncoding('utf8').on('data', (chunk) => (stderr += chunk));
    let stopped = false;
    let killTimer;
    const limitTimer = setTimeout(() => {
      stopped = true;
      signalGroup(child.pid, 'SIGTERM');
      killTimer = setTimeout(() => signalGroup(child.pid, 'SIGKILL'), STOP_GRACE_MS);
    }, RUN_LIMIT_MS);
    const status = await new Promise((resolve, reject) => {
      child.on('error', reject);
      child.on('close', (code, signal) => resolve(code ?? signal));
    }).finally(() => {
      clearTimeout(limitTimer);
      clearTimeout(killTimer);
      running.delete(child.pid);
    });
    if (stopped) stderr += `\n(stopped after ${RUN_LIMIT_MS} ms)`;
    return { status, stdout, stderr };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

function checkScreenshot(file, width, height, run) {
  const image = readPng(file);
  const log = `\n${run.stdout}`;
  assert.equal(image.width, width);
  assert.equal(image.height, height);
  const stats = colourStats(image);
  // Not blank: a dark colour dominates, and text and borders add many colours.
  // Dark: the page background, or in a small window the login card on it.
  const channels = stats.dominant.slice(1).match(/../g).map((c) => parseInt(c, 16));
  assert.ok(channels.every((c) => c <= 0x20), `dominant colour ${stats.dominant}${log}`);
  assert.ok(stats.dominantShare < 0.99, `almost one colour: ${stats.dominantShare}${log}`);
  assert.ok(stats.distinct >= 16, `only ${stats.distinct} colours${log}`);
}

test('the window opens, shows name and version, and keeps the page on outside navigation', async () => {
  const shot = join(artifacts, 'window-normal.png');
  const run = await runWindow([], shot);
  assert.equal(run.status, 0, `exit ${run.status}\n${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /self-test: page shows Brimvale 2\.0\.4 \(linux\) over the gtk bridge/);
  assert.match(run.stdout, /self-test: user agent Mozilla\/5\.0 \(Windows NT 10\.0; Win64; x64\) .*Chrome\/192\.0\.0\.0 Safari\/537\.36\n/);
  assert.match(run.stdout, /self-test: content policy blocks eval/);
  assert.match(run.stdout, /self-test: window 1920x1080 title "Brimvale" decorated=0 resizable=1/);
  assert.match(run.stdout, /self-test: system browser asked for https:\/\/example\.com\/brimvale-self-test/);
  assert.match(run.stdout, /self-test: outside navigation refused; the page stayed/);
  checkScreenshot(shot, 1920, 1080, run);
});

test('setup mode shows the fixed 780x540 installer window', async () => {
  const shot = join(artifacts, 'window-setup.png');
  const run = await runWindow(['--setup'], shot);
  assert.equal(run.status, 0, `exit ${run.status}\n${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /self-test: page shows Brimvale Installer 2\.0\.4 \(linux\) over the gtk bridge/);
  assert.match(run.stdout, /self-test: window 780x540 title "Brimvale Installer" decorated=0 resizable=0/);
  checkScreenshot(shot, 780, 540, run);
});
