// Lays out a small sample game installation for the demo: a client executable that the
// program recognises, Data and WTF folders, a realmlist and two addons. Safe to run again.
//   node scripts/demo-game.mjs DIR
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';

const game = process.argv[2];
if (!game) {
  console.error('usage: node scripts/demo-game.mjs DIR');
  process.exit(2);
}

const utf16 = (text) => Buffer.from(text, 'utf16le');
const zero = Buffer.alloc(2);
// Key, padding, value, terminator: the shape version strings have in real executables.
const versionBlock = (pairs) => Buffer.concat(pairs.flatMap(([k, v]) => [utf16(k), zero, utf16(v), zero]));

function write(path, data) {
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, data);
}

write(join(game, 'Wow.exe'), Buffer.concat([
  Buffer.from('MZ'), Buffer.alloc(126), Buffer.from('This file is a demo stand-in, not a program.\0'),
  versionBlock([['ProductName', 'World of Warcraft'], ['FileDescription', 'World of Warcraft'],
    ['ProductVersion', '3.3.5'], ['FileVersion', '3, 3, 5, 12340']]),
]));
write(join(game, 'Data', 'enUS', 'realmlist.wtf'), 'set realmlist logon.example-realm.localhost\n');
write(join(game, 'WTF', 'Config.wtf'), 'SET locale "enUS"\nSET gxWindow "1"\n');
const addons = join(game, 'Interface', 'AddOns');
write(join(addons, 'DemoBags', 'DemoBags.toc'),
  '## Interface: 30300\r\n## Title: |cff33ff99Demo|r Bags\r\n## Version: 1.2.0\r\nDemoBags.lua\r\n');
write(join(addons, 'DemoBags', 'DemoBags.lua'), '-- demo addon\n');
write(join(addons, 'DemoMeter', 'DemoMeter.toc'),
  '## Interface: 30300\n## Title: Demo Meter\n## Version: 0.9\n## OptionalDeps: DemoBags\n');
write(join(addons, 'DemoMeter', 'DemoMeter.lua'), '-- demo addon\n');
