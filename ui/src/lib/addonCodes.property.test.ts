import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { exportCode, MAX_IMPORT_IDS, parseImportCode } from './addonCodes';

const unique = (ids: readonly number[]) => [...new Set(ids)];
const id = fc.oneof(fc.integer({ min: 1, max: 5000 }), fc.integer({ min: 1, max: Number.MAX_SAFE_INTEGER }));
// Anything a user may paste: random text, Base64 of random JSON, and codes with line breaks.
const pasted = fc.oneof(
  fc.string(),
  fc.json().map((json) => btoa(unescape(encodeURIComponent(json)))),
  fc.array(fc.oneof(id, fc.integer(), fc.double(), fc.string(), fc.boolean(), fc.constant(null))).map((list) =>
    btoa(JSON.stringify(list)),
  ),
);

describe('export and import codes', () => {
  it('give back the ids exported, each once and in order', () => {
    fc.assert(
      fc.property(fc.array(id, { minLength: 1, maxLength: 40 }), (ids) => {
        expect(parseImportCode(exportCode(ids))).toEqual(unique(ids));
      }),
    );
  });

  it('read a code broken over lines like the whole code', () => {
    fc.assert(
      fc.property(fc.array(id, { minLength: 1, maxLength: 20 }), fc.nat(), (ids, cut) => {
        const code = exportCode(ids);
        const at = cut % code.length;
        expect(parseImportCode(`${code.slice(0, at)}\n ${code.slice(at)}`)).toEqual(parseImportCode(code));
      }),
    );
  });

  it('never throw on pasted text and keep only distinct positive safe integers, at most the cap', () => {
    fc.assert(
      fc.property(pasted, (code) => {
        const ids = parseImportCode(code);
        if (ids === null) return;
        expect(ids.length).toBeGreaterThan(0);
        expect(ids.length).toBeLessThanOrEqual(MAX_IMPORT_IDS);
        expect(unique(ids)).toEqual(ids);
        for (const value of ids) expect(Number.isSafeInteger(value) && value > 0).toBe(true);
      }),
    );
  });
});
