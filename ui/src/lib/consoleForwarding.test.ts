import { describe, expect, it } from 'vitest';
import { installConsoleForwarding, isNoise, renderConsoleLine } from './consoleForwarding';

describe('console forwarding', () => {
  it('renders arguments as one line', () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(renderConsoleLine(['[Brimvale] x', undefined, null, 3, { a: [1] }, new Error('boom'), cyclic])).toBe(
      '[Brimvale] x undefined null 3 {"a":[1]} Error: boom [object Object]',
    );
  });

  it('keeps printing, forwards with the level, and drops advertising noise', () => {
    const printed: unknown[][] = [];
    const sent: [string, string][] = [];
    const target = {
      log: (...a: unknown[]) => printed.push(a),
      info: (...a: unknown[]) => printed.push(a),
      debug: (...a: unknown[]) => printed.push(a),
      warn: (...a: unknown[]) => printed.push(a),
      error: (...a: unknown[]) => printed.push(a),
    };
    installConsoleForwarding(target, (level, line) => sent.push([level, line]));
    installConsoleForwarding(target, (level, line) => sent.push([`again-${level}`, line]));
    target.warn('disk', 'low');
    target.error('Loading https://pagead2.GoogleSyndication.com/x failed');
    target.log("Blocked script execution in 'about:blank' because...");
    target.debug('fine');
    expect(printed).toHaveLength(4);
    expect(sent).toEqual([
      ['warn', 'disk low'],
      ['debug', 'fine'],
    ]);
  });

  it.each([
    ['Cross-Origin-Opener-Policy blocked', true],
    ['securepubads.g.doubleclick.net', true],
    ['prebid.js loaded', true],
    ['[Brimvale] Could not resolve platform:', false],
  ])('noise(%s) = %s', (line, noisy) => {
    expect(isNoise(line)).toBe(noisy);
  });
});
