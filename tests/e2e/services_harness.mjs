// The stand-in remote services for end-to-end tests: start them on loopback, hand their
// configuration to the program (BRIMVALE_CONFIG), queue faults and read the request log
// through their control host.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { request } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const serverScript = fileURLToPath(new URL('../fixtures/services/server.js', import.meta.url));

/** The account of the stand-in web service (tests/fixtures/services/data/wordpress.js). */
export const TEST_ACCOUNT = { username: 'tester', password: 'brimvale-test', displayName: 'Test Player' };

async function waitFor(check, what, ms = 30_000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const value = check();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

export async function startServices() {
  const dir = mkdtempSync(join(tmpdir(), 'brimvale-services-'));
  // Our stdin is its lifeline: when this test process ends, so does the stand-in.
  const child = spawn(process.execPath, [serverScript, '--state-dir', dir, '--exit-on-stdin-eof'], {
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  const readyFile = join(dir, 'ready.json');
  const ready = await waitFor(() => existsSync(readyFile) && JSON.parse(readFileSync(readyFile, 'utf8')), 'the stand-in services');
  const ca = readFileSync(ready.caFile);

  const control = (method, path, body) =>
    new Promise((resolve, reject) => {
      const payload = body === undefined ? null : Buffer.from(JSON.stringify(body));
      const req = request(
        {
          host: '127.0.0.1',
          port: ready.port,
          method,
          path,
          servername: 'control.localhost',
          ca,
          headers: { host: `control.localhost:${ready.port}`, 'content-type': 'application/json', ...(payload ? { 'content-length': payload.length } : {}) },
        },
        (res) => {
          const chunks = [];
          res.on('data', (c) => chunks.push(c));
          res.on('end', () => resolve(JSON.parse(Buffer.concat(chunks).toString('utf8') || 'null')));
        },
      );
      req.on('error', reject);
      req.end(payload);
    });

  return {
    dir,
    port: ready.port,
    configFile: ready.configFile,
    /** The stand-in's address for a web-service path. */
    webUrl: (path) => `https://web.brimvale.localhost:${ready.port}${path}`,
    /** Queue fault rules (see tests/fixtures/services/README.md). */
    faults: (rules) => control('POST', '/_control/faults', rules),
    /** The web service stops answering: every connection is reset until `reset()`. */
    unreachable: () => control('POST', '/_control/faults', { match: { role: 'webService' }, fault: { reset: true }, times: 1_000_000 }),
    /** Forget the request log and every queued fault. */
    reset: () => control('POST', '/_control/reset'),
    requests: (role = 'webService') => control('GET', `/_control/requests?role=${role}`),
    stop: async () => {
      child.stdin.end();
      if (child.exitCode === null) await new Promise((resolve) => child.once('exit', resolve));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
