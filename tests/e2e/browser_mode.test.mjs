// The real program in browser mode, driven by Debian's Chromium through playwright-core.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  artifacts,
  invokeFromPage as invokeIn,
  launchChromium,
  makeHome,
  removeHome,
  startServe,
  stopServe,
} from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

let services, home, server, url, origin, context, page;

before(async () => {
  // The web service the page talks to is the stand-in on loopback.
  services = await startServices();
  home = makeHome();
  const answers = join(home, 'dialog-answers.json');
  writeFileSync(answers, JSON.stringify({ open: ['/games/wow', null] }));
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_DIALOG_ANSWERS: answers }));
  assert.match(url, /^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/);
  origin = new URL(url).origin;
  context = await launchChromium(join(home, 'chromium-profile'));
  page = context.pages()[0] ?? (await context.newPage());
});

after(async () => {
  await context?.close();
  if (server) assert.equal(await stopServe(server), 0, 'browser mode should stop cleanly on SIGTERM');
  await services?.stop();
  removeHome(home);
});

const invokeFromPage = (name, args = {}) => invokeIn(page, name, args);

test('the page shows the name, version and platform it got through the bridge', async () => {
  const response = await page.goto(url);
  assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
  assert.ok(response.ok());
  assert.match(response.headers()['content-security-policy'], /script-src 'self';/);
  await page.getByTestId('login-page').waitFor({ timeout: 20_000 });
  assert.equal(await page.getByTestId('app-name').textContent(), 'Brimvale');
  const root = await page.evaluate(() => ({ ...document.documentElement.dataset }));
  assert.equal(root.appVersion, '2.0.4');
  assert.equal(root.platform, 'linux');
  assert.equal(root.transport, 'serve');
  await page.screenshot({ path: join(artifacts, 'browser-mode.png') });
});

test('the content policy blocks inline scripts in the page', async () => {
  const ran = await page.evaluate(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.head.appendChild(script);
    return window.__inlineRan === true;
  });
  assert.equal(ran, false);
});

test('commands answer with results, command errors and rejections', async () => {
  assert.deepEqual(await invokeFromPage('get_app_info'), {
    result: { version: '2.0.4', platform: 'linux', name: 'Brimvale' },
  });
  assert.deepEqual(await invokeFromPage('set_window_background', { color: '#12g' }), {
    error: { code: 'INVALID_COLOR', message: 'Window background color must be a hex value.' },
  });
  assert.deepEqual(await invokeFromPage('set_window_background', { color: '#121212' }), {
    error: { code: 'WINDOW_UNAVAILABLE', message: 'The main window is not available.' },
  });
  for (const bad of ['javascript:alert(1)', 'file:///etc/passwd']) {
    assert.equal((await invokeFromPage('open_external_url', { url: bad })).error.code, 'INVALID_URL', bad);
  }
  assert.equal((await invokeFromPage('open_path', { path: 'file:///etc' })).error.code, 'INVALID_PATH');
  assert.deepEqual(await invokeFromPage('no_such_command'), { rejected: 'command no_such_command not found' });
});

test('dialog answers come from the scripted file', async () => {
  const options = { properties: ['openDirectory'] };
  assert.deepEqual(await invokeFromPage('show_open_dialog', { options }), { result: ['/games/wow'] });
  assert.deepEqual(await invokeFromPage('show_open_dialog', { options }), { result: [] });
});

test('window operations do nothing in a browser', async () => {
  const reply = await page.evaluate(async () => {
    const response = await fetch('/api/window', { method: 'POST', body: JSON.stringify({ op: 'isMaximized' }) });
    return response.json();
  });
  assert.deepEqual(reply, { result: false });
});

test('requests without the token or from a foreign page get 403 and run nothing', async () => {
  const change = JSON.stringify({ name: 'set_app_language', args: { language: 'de' } });
  const headers = { 'Content-Type': 'application/json' };
  const token = new URL(url).searchParams.get('token');
  const refused = [
    { headers },
    { headers: { ...headers, 'X-Brimvale-Token': 'f'.repeat(64) } },
    { headers: { ...headers, 'X-Brimvale-Token': token, Origin: 'https://evil.example' } },
  ];
  for (const request of refused) {
    const response = await fetch(`${origin}/api/invoke`, { method: 'POST', body: change, ...request });
    assert.equal(response.status, 403);
  }
  const page403 = await fetch(`${origin}/`);
  assert.equal(page403.status, 403);
  // The language was never stored.
  assert.deepEqual(await invokeFromPage('get_app_language'), { result: null });
});
