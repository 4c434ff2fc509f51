import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { normalizeTitle } from './titles';

// Titles built from the pieces normalisation works on, so that runs meet them often.
const piece = fc.oneof(
  fc.constantFrom(
    '|cff00ff00',
    '|r',
    '|Htext|h',
    '|Tpath|t',
    '|Aatlas|a',
    '&amp;',
    '&#38;',
    '&lt;',
    '&quot;',
    'Ace3',
    'ace',
    'Classic',
    'TBC',
    '2024',
    'v1.2',
    '10',
    ' ',
    '-',
    '’',
    '“',
    '<',
    '>',
  ),
  fc.stringOf(fc.constantFrom(...'abcDEF xyz-.&;#|0123'.split('')), { maxLength: 6 }),
);
const title = fc
  .tuple(fc.array(piece, { maxLength: 8 }), fc.constantFrom('', ' ', '-'))
  .map(([pieces, glue]) => pieces.join(glue));

describe('normalizeTitle', () => {
  it('is idempotent', () => {
    for (const arbitrary of [title, fc.string(), fc.fullUnicodeString()]) {
      fc.assert(
        fc.property(arbitrary, (text) => {
          const once = normalizeTitle(text);
          expect(normalizeTitle(once)).toBe(once);
        }),
        { numRuns: 1000, examples: [['&amp;amp;'], ['Foo 1 2'], ['ace ace'], ['|cff|cff00ff00ff00ff00']] },
      );
    }
  });

  it('ignores letter case and surrounding white space', () => {
    fc.assert(
      fc.property(title, (text) => {
        expect(normalizeTitle(`  ${text.toUpperCase()} `)).toBe(normalizeTitle(text.toLowerCase()));
      }),
    );
  });
});
