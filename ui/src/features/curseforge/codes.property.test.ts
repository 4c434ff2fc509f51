import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { exportCode, parseImportCode } from './codes';

const unique = (ids: readonly number[]) => [...new Set(ids)];
const id = fc.oneof(fc.integer({ min: 1, max: 2_000_000 }), fc.integer({ min: 1, max: Number.MAX_SAFE_INTEGER }));
const pasted = fc.oneof(
  fc.string(),
  fc.json().map((json) => btoa(unescape(encodeURIComponent(json)))),
  fc.array(fc.oneof(id, fc.integer(), fc.double(), fc.string(), fc.constant(null))).map((list) =>
    btoa(JSON.stringify(list)),
  ),
);

describe('Classic export and import codes', () => {
  it('give back the mod ids exported, each once and in order', () => {
    fc.assert(
      fc.property(fc.array(id, { minLength: 1, maxLength: 40 }), (ids) => {
        expect(parseImportCode(exportCode(ids))).toEqual(unique(ids));
      }),
    );
  });

  it('never throw on pasted text and keep only distinct positive safe integers', () => {
    fc.assert(
      fc.property(pasted, (code) => {
        const ids = parseImportCode(code);
        if (ids === null) return;
        expect(ids.length).toBeGreaterThan(0);
        expect(unique(ids)).toEqual(ids);
        for (const value of ids) expect(Number.isSafeInteger(value) && value > 0).toBe(true);
      }),
    );
  });
});
