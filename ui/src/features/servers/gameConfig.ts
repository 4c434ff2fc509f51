// The four client settings of the game modifications dialog, read from and written into
// WTF/Config.wtf as SET lines.

export type ModSetting = 'ffxDeath' | 'ffxGlow' | 'screenshotQuality' | 'checkAddonVersion';

function findLine(lines: readonly string[], name: string): number {
  const probe = `set ${name.toLowerCase()} `;
  return lines.findIndex((line) => `${line.trim().toLowerCase()} `.startsWith(probe));
}

/** The quoted value of the setting's first SET line; null when the file has none. */
export function readSetting(text: string, name: ModSetting): string | null {
  const lines = text.split(/\r?\n/);
  const at = findLine(lines, name);
  if (at < 0) return null;
  const match = /"([^"]*)"/.exec(lines[at] as string);
  return match ? (match[1] as string) : (lines[at] as string).trim().split(/\s+/)[2] ?? '';
}

/** The file with the setting's line replaced in place (or appended); every line trimmed, joined with a line feed. */
export function writeSetting(text: string, name: ModSetting, value: string): string {
  const lines = text.split(/\r?\n/).map((line) => line.trim());
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  const line = `SET ${name} "${value}"`;
  const at = findLine(lines, name);
  if (at >= 0) lines[at] = line;
  else lines.push(line);
  return lines.join('\n');
}

export interface ModState {
  ffxDeath: boolean;
  ffxGlow: boolean;
  screenshotHighest: boolean;
  allowOutdated: boolean;
}

export function modState(text: string): ModState {
  return {
    ffxDeath: readSetting(text, 'ffxDeath') === '1',
    ffxGlow: readSetting(text, 'ffxGlow') === '1',
    screenshotHighest: readSetting(text, 'screenshotQuality') === '10',
    allowOutdated: readSetting(text, 'checkAddonVersion') === '0',
  };
}

/** The line a toggle writes: effects flip between "1" and "0"; outdated addons are allowed by "0". */
export function toggledValue(name: ModSetting, on: boolean): string {
  switch (name) {
    case 'ffxDeath':
    case 'ffxGlow':
      return on ? '0' : '1';
    case 'checkAddonVersion':
      return on ? '1' : '0';
    case 'screenshotQuality':
      return on ? '3' : '10';
  }
}
