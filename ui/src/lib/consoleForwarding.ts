// Console lines also go to the core's developer log (written only in developer mode), minus
// the noise that embedded advertising produces.
import { DEV_LOG_NOISE_MARKERS } from './config';

const LEVELS = ['log', 'info', 'debug', 'warn', 'error'] as const;
type Level = (typeof LEVELS)[number];
type ConsoleLike = Pick<Console, Level>;

const INSTALLED = Symbol.for('brimvale.consoleForwarding');

function render(value: unknown): string {
  if (value === undefined) return 'undefined';
  if (value === null) return 'null';
  if (value instanceof Error) return String(value);
  if (typeof value === 'object') {
    try {
      return JSON.stringify(value) ?? String(value);
    } catch {
      return String(value);
    }
  }
  return String(value);
}

export function renderConsoleLine(args: readonly unknown[]): string {
  return args.map(render).join(' ');
}

export function isNoise(line: string, markers: readonly string[] = DEV_LOG_NOISE_MARKERS): boolean {
  const lower = line.toLowerCase();
  return markers.some((marker) => lower.includes(marker.toLowerCase()));
}

export function installConsoleForwarding(
  target: ConsoleLike,
  send: (level: string, message: string) => void,
): void {
  const marked = target as ConsoleLike & { [INSTALLED]?: boolean };
  if (marked[INSTALLED]) return;
  marked[INSTALLED] = true;
  for (const level of LEVELS) {
    const original = target[level].bind(target);
    target[level] = (...args: unknown[]) => {
      original(...args);
      try {
        const line = renderConsoleLine(args);
        if (!isNoise(line)) send(level, line);
      } catch {
        // forwarding must never break logging
      }
    };
  }
}
