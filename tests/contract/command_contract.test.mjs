// The page and the core must agree on every command: its name and its argument names. The
// core's table comes from `brimvale --list-commands`; the page's from the `CommandMap`
// interface in ui/src/native/commands.ts, read with the TypeScript checker so that aliases
// and shared argument types resolve as the compiler sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const ts = createRequire(join(root, 'ui', 'package.json'))('typescript');

// Declared by the page for work that has not reached the core yet. Each name leaves this
// list when its command lands (the test fails until it does).
const EXPECTED_MISSING = new Set([
]);

function coreCommands() {
  const binary = process.env.BRIMVALE_BINARY;
  assert.ok(binary, 'BRIMVALE_BINARY names the program');
  const home = mkdtempSync(join(tmpdir(), 'brimvale-contract-'));
  const run = spawnSync(binary, ['--list-commands'], { encoding: 'utf8', env: { PATH: process.env.PATH, HOME: home } });
  rmSync(home, { recursive: true, force: true });
  assert.equal(run.status, 0, run.stderr);
  const map = new Map();
  for (const c of JSON.parse(run.stdout)) map.set(c.name, c.args.map((a) => ({ key: a.key, optional: a.optional })));
  return map;
}

function pageCommands() {
  const file = join(root, 'ui', 'src', 'native', 'commands.ts');
  const program = ts.createProgram([file], { strict: true, noEmit: true, skipLibCheck: true });
  const checker = program.getTypeChecker();
  const source = program.getSourceFile(file);
  let commandMap;
  ts.forEachChild(source, (node) => {
    if (ts.isInterfaceDeclaration(node) && node.name.text === 'CommandMap') commandMap = node;
  });
  assert.ok(commandMap, 'commands.ts declares CommandMap');
  const map = new Map();
  for (const member of commandMap.members) {
    const name = member.name.text;
    const tuple = checker.getTypeAtLocation(member);
    const [argsType] = checker.getTypeArguments(tuple);
    const args = checker.getPropertiesOfType(argsType).map((p) => ({
      key: p.name,
      optional: (p.flags & ts.SymbolFlags.Optional) !== 0,
    }));
    map.set(name, args);
  }
  return map;
}

test('every command the page declares has the same argument names in the core', () => {
  const core = coreCommands();
  const page = pageCommands();
  const problems = [];
  for (const [name, pageArgs] of page) {
    if (!core.has(name)) {
      if (!EXPECTED_MISSING.has(name)) problems.push(`${name}: declared by the page, missing in the core`);
      continue;
    }
    if (EXPECTED_MISSING.has(name)) problems.push(`${name}: has landed in the core; remove it from EXPECTED_MISSING`);
    const coreArgs = core.get(name);
    const want = coreArgs.map((a) => a.key).sort();
    const got = pageArgs.map((a) => a.key).sort();
    if (JSON.stringify(want) !== JSON.stringify(got)) {
      problems.push(`${name}: core arguments ${want.join(', ')}; page arguments ${got.join(', ')}`);
    }
    // The page may always send a key the core treats as optional, never the reverse.
    for (const a of pageArgs) {
      if (a.optional && coreArgs.some((c) => c.key === a.key && !c.optional)) {
        problems.push(`${name}: the page may leave out ${a.key}, which the core requires`);
      }
    }
  }
  for (const name of core.keys()) {
    if (!page.has(name)) problems.push(`${name}: answered by the core, not declared by the page`);
  }
  for (const name of EXPECTED_MISSING) {
    if (!page.has(name)) problems.push(`${name}: in EXPECTED_MISSING but not declared by the page`);
  }
  assert.deepEqual(problems, []);
});

function cppSources(dir) {
  return readdirSync(dir).flatMap((entry) => {
    const path = join(dir, entry);
    if (statSync(path).isDirectory()) return cppSources(path);
    return /\.(cpp|h)$/.test(entry) ? [path] : [];
  });
}

test('every command name is written out exactly once in the core', () => {
  // Comments may quote a command as an example; only code counts.
  const text = cppSources(join(root, 'src'))
    .map((f) => readFileSync(f, 'utf8').replace(/^\s*\/\/.*$/gm, ''))
    .join('\n');
  const problems = [];
  for (const name of coreCommands().keys()) {
    const count = text.split(`"${name}"`).length - 1;
    if (count !== 1) problems.push(`${name}: written ${count} times`);
  }
  assert.deepEqual(problems, []);
});
