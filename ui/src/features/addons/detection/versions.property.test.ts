import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { compareVersions } from './versions';

// The numeric rule, exactly: the leading digits of the first three dot-separated parts
// (missing or non-numeric parts are 0), compared as whole numbers.
function numericKey(version: string): bigint[] {
  const parts = version.split('.');
  return [0, 1, 2].map((i) => {
    const digits = /^\d+/.exec((parts[i] ?? '').trim());
    return digits ? BigInt(digits[0]) : 0n;
  });
}

function expected(a: string, b: string): number {
  const ka = numericKey(a);
  const kb = numericKey(b);
  for (let i = 0; i < 3; i += 1) {
    if (ka[i]! !== kb[i]!) return ka[i]! < kb[i]! ? -1 : 1;
  }
  return 0;
}

const number = fc.oneof(fc.nat({ max: 20 }), fc.nat(), fc.bigUintN(70).map(String));
const versionPart = fc.oneof(
  number.map(String),
  fc.tuple(number, fc.constantFrom('', 'a', '-beta', ' ', 'rc1')).map(([n, tail]) => `${n}${tail}`),
  fc.constantFrom('', 'x', ' 7'),
);
const version = fc.oneof(
  fc.array(versionPart, { minLength: 1, maxLength: 5 }).map((parts) => parts.join('.')),
  fc.string({ maxLength: 12 }),
);

describe('compareVersions', () => {
  it('follows the numeric rule', () => {
    fc.assert(
      fc.property(version, version, (a, b) => {
        expect(compareVersions(a, b)).toBe(expected(a, b));
      }),
    );
  });

  it('tells neighbouring large numbers apart', () => {
    fc.assert(
      fc.property(fc.bigUintN(80), fc.constantFrom('', '1.', '0.0'), (n, prefix) => {
        expect(compareVersions(`${prefix}${n}`, `${prefix}${n + 1n}`)).toBe(-1);
        expect(compareVersions(`${prefix}${n + 1n}`, `${prefix}0${n}`)).toBe(1);
      }),
      { examples: [[9007199254740992n, '']] },
    );
  });

  it('is a total order on the numeric keys', () => {
    fc.assert(
      fc.property(version, version, version, (a, b, c) => {
        expect(compareVersions(a, a)).toBe(0);
        expect(compareVersions(a, b)).toBe(-compareVersions(b, a) || 0);
        if (compareVersions(a, b) <= 0 && compareVersions(b, c) <= 0) expect(compareVersions(a, c)).toBeLessThanOrEqual(0);
        const sorted = [a, b, c].sort(compareVersions);
        for (let i = 1; i < sorted.length; i += 1) expect(compareVersions(sorted[i - 1]!, sorted[i]!)).toBeLessThanOrEqual(0);
      }),
    );
  });
});
