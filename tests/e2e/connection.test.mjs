// The connection monitor in browser mode, on Playwright's clock instead of real waiting: the
// reconnecting overlay appears when the stand-in web service stops answering, counts its
// attempts and goes when the service answers again; a 404 leaves it alone, a 503 shows it.
// Last, the program itself stops and the page says so.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { guestEntryFlow, playwrightDriver } from './flows.mjs';
import { artifacts, launchChromium, makeHome, removeHome, startServe, stopServe } from './serve_harness.mjs';
import { startServices } from './services_harness.mjs';

let services, home, server, url, context, page;

before(async () => {
  services = await startServices();
  home = makeHome();
  ({ server, url } = await startServe(home, { BRIMVALE_CONFIG: services.configFile }));
  context = await launchChromium(join(home, 'chromium-profile'), { viewport: { width: 1280, height: 760 }, ignoreHTTPSErrors: true });
  page = context.pages()[0] ?? (await context.newPage());
  await page.clock.install();
  await page.goto(url);
  await guestEntryFlow(playwrightDriver(page));
  // From here on the page's time moves only when the test says so.
  await page.clock.pauseAt(Date.now() + 60_000);
});

after(async () => {
  await context?.close();
  if (server && server.exitCode === null) await stopServe(server);
  await services?.stop();
  removeHome(home);
});

const overlay = () => page.getByTestId('reconnecting-overlay');


test('the overlay appears when the web service stops answering and retries on the back-off', async () => {
  await services.unreachable();
  // The periodic check (every 15 s) finds the service gone.
  await page.clock.runFor(15_000);
  await overlay().waitFor();
  assert.match(await overlay().textContent(), /Reconnecting to Brimvale/);
  assert.match(await overlay().textContent(), /No internet connection\. We'll keep trying until you're back online\./);
  assert.equal(await page.getByTestId('reconnecting-attempt').count(), 0);

  // First attempt after 2 s, the second 4 s later.
  await page.clock.runFor(2000);
  await page.getByTestId('reconnecting-attempt').filter({ hasText: 'Attempt 1...' }).waitFor();
  await page.clock.runFor(3999);
  assert.equal((await page.getByTestId('reconnecting-attempt').textContent()).trim(), 'Attempt 1...');
  await page.clock.runFor(1);
  await page.getByTestId('reconnecting-attempt').filter({ hasText: 'Attempt 2...' }).waitFor();
  await page.screenshot({ path: join(artifacts, 'connection-reconnecting-en.png') });

  // The pages keep their state underneath.
  assert.equal(new URL(page.url()).hash, '#/settings');
  await services.reset();
  await page.clock.runFor(8000);
  await overlay().waitFor({ state: 'detached' });
  assert.equal(await page.getByTestId('profile-name').textContent(), 'Guest User');
});

test('a 404 answer leaves the window alone, a 503 switches to reconnecting until a check succeeds', async () => {
  await services.faults({ match: { path: '/wp-json/wp/v2/posts' }, fault: { status: 404 } });
  await page.getByTestId('nav-news').click();
  await page.getByTestId('news-error').waitFor();
  assert.equal(await overlay().count(), 0);

  await services.faults({ match: { path: '/wp-json/wp/v2/posts' }, fault: { status: 503 } });
  await page.getByTestId('news-retry').click();
  await overlay().waitFor();
  await page.getByTestId('news-error').waitFor({ state: 'attached' });
  await page.clock.runFor(2000);
  await overlay().waitFor({ state: 'detached' });
  await page.getByTestId('news-retry').click();
  await page.getByTestId('news-card').first().waitFor();
});

test('when the program behind the page stops, the page says so', async () => {
  assert.equal(await stopServe(server), 0);
  const notice = page.getByTestId('core-gone');
  await page.clock.runFor(1000);
  await notice.waitFor();
  assert.match(await notice.textContent(), /Brimvale has stopped/);
  await page.screenshot({ path: join(artifacts, 'connection-core-gone-en.png') });
});
