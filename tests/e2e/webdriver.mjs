// The real window under WebDriver: WebKitWebDriver (Debian's webkit2gtk-driver) runs inside
// Xvfb and starts the program with --automation, which lets it control the window's web view.
// `windowDriver(session)` gives the same small driver as `playwrightDriver` (flows.mjs), so a
// page flow written for browser mode runs in the window unchanged.
import { spawn } from 'node:child_process';
import { createServer } from 'node:net';

const W3C_ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
  } catch {
    // already gone
  }
}

/**
 * Starts WebKitWebDriver in its own Xvfb. `env` is the program's environment (HOME, BRIMVALE_CONFIG...):
 * the driver passes its own environment on to the program it starts.
 */
export async function startWindowDriver({ binary, env, screen = '1280x800x24' }) {
  const port = await freePort();
  const child = spawn('xvfb-run', ['-a', '-s', `-screen 0 ${screen}`, 'WebKitWebDriver', `--port=${port}`], {
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', ...env },
    stdio: ['ignore', 'ignore', 'pipe'],
    detached: true,
  });
  let log = '';
  child.stderr.setEncoding('utf8').on('data', (chunk) => (log += chunk));
  const base = `http://127.0.0.1:${port}`;

  async function call(method, path, body) {
    const response = await fetch(`${base}${path}`, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json().catch(() => ({}));
    if (!response.ok) {
      const error = new Error(`WebDriver ${method} ${path}: ${answer.value?.error ?? response.status} ${answer.value?.message ?? ''}`);
      error.webdriver = answer.value?.error;
      throw error;
    }
    return answer.value;
  }

  const until = Date.now() + 30_000;
  for (;;) {
    try {
      const status = await call('GET', '/status');
      if (status?.ready !== false) break;
    } catch (error) {
      if (Date.now() > until || child.exitCode !== null) throw new Error(`WebKitWebDriver did not start: ${error.message}\n${log}`);
    }
    await sleep(100);
  }

  return {
    /** Opens the program's window as a WebDriver session. */
    async newSession(args = []) {
      const value = await call('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args: ['--automation', ...args] } } },
      });
      return session(call, value.sessionId);
    },
    log: () => log,
    async stop() {
      if (child.exitCode !== null) return;
      const exited = new Promise((resolve) => child.once('exit', resolve));
      signalGroup(child.pid, 'SIGTERM');
      const timer = setTimeout(() => signalGroup(child.pid, 'SIGKILL'), 10_000);
      await exited;
      clearTimeout(timer);
    },
  };
}

function session(call, id) {
  const at = (path) => `/session/${id}${path}`;
  const selector = (testId) => `[data-testid="${testId}"]`;
  const find = async (testId) => {
    const found = await call('POST', at('/elements'), { using: 'css selector', value: selector(testId) });
    return found.map((element) => element[W3C_ELEMENT]);
  };
  return {
    id,
    find,
    call: (method, path, body) => call(method, at(path), body),
    execute: (script, args = []) => call('POST', at('/execute/sync'), { script, args }),
    screenshot: async () => Buffer.from(await call('GET', at('/screenshot')), 'base64'),
    /** Closes the window and so ends the program. */
    close: () => call('DELETE', at('')),
  };
}

/** The flows' driver on a WebDriver session (see playwrightDriver in flows.mjs). */
// WebKitWebDriver may answer "stale element reference" while the page re-renders under a
// query or an action; the next try meets the new node.
const isStale = (error) => /stale element/i.test(String(error?.message));

async function retryStale(action, timeout = 20_000) {
  const until = Date.now() + timeout;
  for (;;) {
    try {
      return await action();
    } catch (error) {
      if (!isStale(error) || Date.now() > until) throw error;
      await sleep(50);
    }
  }
}

export function windowDriver(s) {
  async function waitFor(testId, { state = 'visible', timeout = 20_000 } = {}) {
    const until = Date.now() + timeout;
    for (;;) {
      const [element] = await retryStale(() => s.find(testId), timeout);
      let visible = false;
      if (element) visible = await s.call('GET', `/element/${element}/displayed`).catch(() => false);
      if (state === 'detached' ? !element : visible) return element;
      if (Date.now() > until) throw new Error(`${testId} did not become ${state} in the window`);
      await sleep(50);
    }
  }
  return {
    waitFor,
    click: (testId) => retryStale(async () => s.call('POST', `/element/${await waitFor(testId)}/click`, {})),
    fill: (testId, text) =>
      retryStale(async () => {
        const element = await waitFor(testId);
        await s.call('POST', `/element/${element}/clear`, {});
        await s.call('POST', `/element/${element}/value`, { text });
      }),
    text: (testId) => retryStale(async () => s.call('GET', `/element/${await waitFor(testId)}/text`)),
    hash: () => s.execute('return window.location.hash;'),
    evaluate: (fn, arg) => s.execute(`return (${fn.toString()})(arguments[0]);`, [arg]),
  };
}
