// Account flows in browser mode against the stand-in web service: sign-in, failed sign-ins,
// guest mode across a restart of the program, sign-out, a stored sign-in the service refuses,
// the login page's links, and screenshots of the login page in two languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { guestEntryFlow, playwrightDriver, signInFlow, waitForHash } from './flows.mjs';
import { artifacts, invokeFromPage, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices, TEST_ACCOUNT } from './services_harness.mjs';

let services, home, server, url, context, page, driver, openedLog;

async function startProgram() {
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile, BRIMVALE_OPENED_URLS_LOG: openedLog }));
  await page.goto(url);
  await page.getByTestId('loading-screen').waitFor({ state: 'detached', timeout: 20_000 });
}

async function restartProgram() {
  assert.equal(await stopServe(server), 0);
  await startProgram();
}

before(async () => {
  services = await startServices();
  home = makeHome();
  openedLog = join(home, 'opened-urls.log');
  context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 1280, height: 760 }, ignoreHTTPSErrors: true });
  page = context.pages()[0] ?? (await context.newPage());
  driver = playwrightDriver(page);
  await startProgram();
});

after(async () => {
  await context?.close();
  if (server) assert.equal(await stopServe(server), 0);
  await services?.stop();
  removeHome(home);
});

async function shot(name) {
  await page.mouse.move(1, 700);
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}
const stored = async () => ({
  token: (await invokeFromPage(page, 'retrieve_auth_token')).result,
  user: (await invokeFromPage(page, 'retrieve_user')).result,
  guest: (await invokeFromPage(page, 'check_guest_mode')).result.isGuest,
});

async function login(username, password) {
  await page.getByTestId('login-username').fill(username);
  await page.getByTestId('login-password').fill(password);
  await page.getByTestId('login-submit').click();
}

test('the login page, in English and German', async () => {
  await page.getByTestId('login-page').waitFor();
  await shot('account-login-en');
  await page.getByTestId('login-language').click();
  await page.getByTestId('language-de').click();
  await page.getByTestId('language-close').click();
  assert.match(await page.getByTestId('login-page').textContent(), /Als Gast fortfahren/);
  await shot('account-login-de');
  await page.getByTestId('login-language').click();
  // Each language is named in its own language.
  const names = await page.getByTestId('language-dialog').locator('.language-option span').allTextContents();
  assert.deepEqual(names, ['English', 'Български', 'Español', 'Português', 'Deutsch', 'Français', 'Русский', '简体中文', 'Türkçe', 'Polski']);
  await page.getByTestId('language-zh-cn').click();
  await page.getByTestId('language-close').click();
  assert.match(await page.getByTestId('login-page').textContent(), /以访客身份继续/);
  await shot('account-login-zh-cn');
  await page.getByTestId('login-language').click();
  await page.getByTestId('language-en').click();
  await page.getByTestId('language-close').click();
});

test('wrong passwords and a 200 answer without a token show their texts and store nothing', async () => {
  await login(TEST_ACCOUNT.username, 'wrong');
  assert.equal((await page.getByTestId('login-error').textContent()).trim(), 'Invalid username or password.');
  await login('notoken', 'brimvale-test');
  await page.getByTestId('login-error').filter({ hasText: 'Login failed. Please try again.' }).waitFor();
  assert.deepEqual(await stored(), { token: { success: false, error: 'No token' }, user: { success: false, error: 'Not found' }, guest: false });
  await services.faults({ match: { path: '/wp-json/wp/v2/users/login' }, fault: { status: 500 } });
  await login(TEST_ACCOUNT.username, TEST_ACCOUNT.password);
  await page.getByTestId('login-error').filter({ hasText: 'An unexpected error occurred.' }).waitFor();
  assert.equal(await page.getByTestId('login-page').count(), 1);
});

test('the login page links open the product pages in the system browser', async () => {
  for (const id of ['login-forgot', 'login-register', 'login-terms', 'login-privacy']) await page.getByTestId(id).click();
  const want = ['/wp-login.php?action=lostpassword', '/register/', '/terms/', '/privacy-policy/'].map(services.webUrl);
  for (let i = 0; i < 100 && !(existsSync(openedLog) && readFileSync(openedLog, 'utf8').split('\n').filter(Boolean).length >= 4); i += 1) {
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.deepEqual(readFileSync(openedLog, 'utf8').trim().split('\n'), want.map((u) => `url ${u}`));
});

test('signing in reaches the home route and the heartbeat names the user', async () => {
  await services.reset();
  await signInFlow(driver, TEST_ACCOUNT);
  assert.equal((await page.getByTestId('sidenav-user').textContent()).includes(TEST_ACCOUNT.displayName), true);
  const now = await stored();
  assert.equal(now.token.success, true);
  assert.equal(now.user.user.id, 7);
  assert.equal(now.guest, false);

  // After a restart the stored sign-in is used at once, and the beat carries the user id.
  await restartProgram();
  await waitForHash(driver, /^#\/servers$/);
  await page.getByTestId('sidenav').waitFor();
  const beats = (await services.requests()).filter((r) => r.path === '/wp-json/wp/v2/app/heartbeat');
  const bodies = beats.map((r) => JSON.parse(Buffer.from(r.bodyBase64, 'base64').toString('utf8')));
  assert.ok(bodies.length >= 1);
  const last = bodies[bodies.length - 1];
  assert.equal(last.user_id, 7);
  assert.equal(last.app_version, '2.0.4');
  assert.equal(last.platform, 'linux');
  assert.match(last.uuid, /^[0-9a-f-]{36}$/);
});

test('the profile card changes the avatar within the rules and leads to the account page', async () => {
  await page.getByTestId('nav-settings').click();
  await page.getByTestId('profile-name').filter({ hasText: TEST_ACCOUNT.displayName }).waitFor();
  const input = page.getByTestId('profile-avatar-file');
  await input.setInputFiles({ name: 'notes.gif', mimeType: 'image/gif', buffer: Buffer.from('GIF89a') });
  await page.locator('.toast').filter({ hasText: 'Only JPG, JPEG, and PNG files are allowed.' }).waitFor();
  await input.setInputFiles({ name: 'huge.png', mimeType: 'image/png', buffer: Buffer.alloc(2 * 1024 * 1024 + 1) });
  await page.locator('.toast').filter({ hasText: 'File size should not exceed 2MB.' }).waitFor();
  const png = readFileSync(new URL('../../ui/public/icon-128.png', import.meta.url));
  await input.setInputFiles({ name: 'me.png', mimeType: 'image/png', buffer: png });
  await page.locator('.toast').filter({ hasText: 'Avatar updated successfully.' }).waitFor();
  assert.match(await page.getByTestId('profile-avatar').locator('img').getAttribute('src'), /\/wp-content\/uploads\/avatars\/upload-1\.png$/);
  const upload = (await services.requests()).find((r) => r.path === '/wp-json/wp/v2/users/avatar');
  assert.match(upload.headers['content-type'], /^multipart\/form-data; boundary=/);
  assert.match(upload.headers.authorization, /^Bearer bvs\.7\./);
  // The stored user follows, so the next start shows the new picture at once.
  assert.match((await stored()).user.user.meta.avatar, /upload-1\.png$/);

  await page.getByTestId('profile-account').click();
  await page.getByTestId('account-dialog').waitFor();
  await page.getByTestId('account-continue').click();
  for (let i = 0; i < 100 && !readFileSync(openedLog, 'utf8').includes('/account/'); i += 1) await new Promise((r) => setTimeout(r, 50));
  assert.equal(readFileSync(openedLog, 'utf8').trim().split('\n').at(-1), `url ${services.webUrl('/account/')}`);
});

test('sign-out from the profile card returns to the login page and clears the stored sign-in', async () => {
  await page.getByTestId('nav-settings').click();
  await page.getByTestId('profile-name').filter({ hasText: TEST_ACCOUNT.displayName }).waitFor();
  assert.equal(await page.getByTestId('profile-email').textContent(), 'tester@brimvale.localhost');
  await page.getByTestId('profile-logout').click();
  await page.getByTestId('login-page').waitFor();
  assert.deepEqual(await stored(), { token: { success: false, error: 'No token' }, user: { success: false, error: 'Not found' }, guest: false });
});

test('a stored sign-in the web service refuses at start-up leads back to the login page', async () => {
  await signInFlow(driver, TEST_ACCOUNT);
  // The side navigation reads the record as well; every reading of it is refused.
  await services.faults({ match: { path: '/wp-json/wp/v2/users/7' }, fault: { status: 401 }, times: 100 });
  await page.reload();
  await page.getByTestId('login-error').filter({ hasText: 'Your session has ended. Please sign in again.' }).waitFor({ timeout: 20_000 });
  assert.equal((await stored()).token.success, false);
  await services.reset();
});

test('guest mode survives a restart of the program, and leaving it leads to the login page', async () => {
  await guestEntryFlow(driver);
  const heartbeatsBefore = (await services.requests()).filter((r) => r.path === '/wp-json/wp/v2/app/heartbeat').length;
  await restartProgram();
  await page.getByTestId('sidenav').waitFor();
  await waitForHash(driver, /^#\/servers$/);
  assert.equal((await stored()).guest, true);
  const beats = (await services.requests()).filter((r) => r.path === '/wp-json/wp/v2/app/heartbeat').slice(heartbeatsBefore);
  assert.ok(beats.length >= 1);
  for (const beat of beats) assert.equal('user_id' in JSON.parse(Buffer.from(beat.bodyBase64, 'base64').toString('utf8')), false);

  await page.getByTestId('nav-settings').click();
  await page.getByTestId('profile-avatar').click();
  await page.locator('.toast').filter({ hasText: 'Guest users cannot change avatar.' }).waitFor();
  await page.getByTestId('profile-login').click();
  await page.getByTestId('login-page').waitFor();
  assert.equal((await stored()).guest, false);
});

test('unknown addresses say so and lead back home', async () => {
  await page.goto(`${new URL(page.url()).origin}/#/no/such/page`);
  await page.getByTestId('not-found').waitFor();
  await page.getByTestId('not-found-home').click();
  await page.getByTestId('login-page').waitFor();
});
