// Shared pieces of the browser-mode end-to-end tests: start `brimvale --serve` with a
// throw-away home folder, and drive Debian's Chromium at it through playwright-core.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const require = createRequire(new URL('../../ui/package.json', import.meta.url));
const { chromium } = require('playwright-core');

export const binary = process.env.BRIMVALE_BINARY;
export const artifacts = process.env.BRIMVALE_E2E_ARTIFACTS ?? mkdtempSync(join(tmpdir(), 'brimvale-e2e-'));
mkdirSync(artifacts, { recursive: true });

export function makeHome() {
  return mkdtempSync(join(tmpdir(), 'brimvale-home-'));
}

export function removeHome(home) {
  if (home) rmSync(home, { recursive: true, force: true });
}

/** Starts browser mode (of `program`, the built one unless named); resolves with the process and the address it printed. */
export function startServe(home, extraEnv = {}, program = binary) {
  const server = spawn(program, ['--serve'], {
    env: { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8', ...extraEnv },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  const url = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('browser mode printed no address')), 30_000);
    server.once('exit', (code) => reject(new Error(`browser mode ended early (${code})`)));
    createInterface({ input: server.stdout }).once('line', (line) => {
      clearTimeout(timer);
      resolve(line.trim());
    });
  });
  return url.then((address) => ({ server, url: address }));
}

/** Stops browser mode with SIGTERM; resolves with its exit code. */
export function stopServe(server) {
  if (!server || server.exitCode !== null) return Promise.resolve(server?.exitCode ?? 0);
  const exited = new Promise((resolve) => server.once('exit', resolve));
  server.kill('SIGTERM');
  return exited;
}

export function launchChromium(profileDir, options = {}) {
  return chromium.launchPersistentContext(profileDir, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
    ...options,
  });
}

/** Calls a command from inside the page, over the page's own origin and session cookie. */
export function invokeFromPage(page, name, args = {}) {
  return page.evaluate(
    async ([n, a]) => {
      const response = await fetch('/api/invoke', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ name: n, args: a }),
      });
      return response.json();
    },
    [name, args],
  );
}
