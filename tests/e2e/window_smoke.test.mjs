// The real window under Xvfb: the program's own self-test waits for the page to show the
// app's name and version (a command round trip through the window's bridge), captures the
// window, and checks that an outside navigation leaves the page in place. Here we check
// what it printed and look at the screenshot.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { readPng, colourStats } from './png.mjs';

const binary = process.env.BRIMVALE_BINARY;
const artifacts = process.env.BRIMVALE_E2E_ARTIFACTS ?? mkdtempSync(join(tmpdir(), 'brimvale-e2e-'));
mkdirSync(artifacts, { recursive: true });

function runWindow(extraArgs, screenshot) {
  const home = mkdtempSync(join(tmpdir(), 'brimvale-home-'));
  try {
    const run = spawnSync(
      'xvfb-run',
      ['-a', '-s', '-screen 0 1920x1080x24', binary, ...extraArgs, '--self-test-screenshot', screenshot],
      {
        env: { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8' },
        encoding: 'utf8',
        timeout: 150_000,
      },
    );
    return { status: run.status, stdout: run.stdout ?? '', stderr: run.stderr ?? '' };
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

function checkScreenshot(file, width, height) {
  const image = readPng(file);
  assert.equal(image.width, width);
  assert.equal(image.height, height);
  const stats = colourStats(image);
  // Not blank: the dark page background dominates, and text and borders add many colours.
  assert.equal(stats.dominant, '#121212', `dominant colour ${stats.dominant}`);
  assert.ok(stats.dominantShare < 0.99, `almost one colour: ${stats.dominantShare}`);
  assert.ok(stats.distinct >= 16, `only ${stats.distinct} colours`);
}

test('the window opens, shows name and version, and keeps the page on outside navigation', () => {
  const shot = join(artifacts, 'window-normal.png');
  const run = runWindow([], shot);
  assert.equal(run.status, 0, `exit ${run.status}\n${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /self-test: page shows Brimvale 2\.0\.4 \(linux\) over the gtk bridge/);
  assert.match(run.stdout, /self-test: user agent Mozilla\/5\.0 \(Windows NT 10\.0; Win64; x64\) .*Chrome\/192\.0\.0\.0 Safari\/537\.36\n/);
  assert.match(run.stdout, /self-test: content policy blocks eval/);
  assert.match(run.stdout, /self-test: window 1920x1080 title "Brimvale" decorated=0 resizable=1/);
  assert.match(run.stdout, /self-test: system browser asked for https:\/\/example\.com\/brimvale-self-test/);
  assert.match(run.stdout, /self-test: outside navigation refused; the page stayed/);
  checkScreenshot(shot, 1920, 1080);
});

test('setup mode shows the fixed 780x540 installer window', () => {
  const shot = join(artifacts, 'window-setup.png');
  const run = runWindow(['--setup'], shot);
  assert.equal(run.status, 0, `exit ${run.status}\n${run.stdout}\n${run.stderr}`);
  assert.match(run.stdout, /self-test: window 780x540 title "Brimvale Installer" decorated=0 resizable=0/);
  checkScreenshot(shot, 780, 540);
});
