import { describe, expect, it } from 'vitest';
import { MAX_IMPORT_IDS, exportCode, parseImportCode } from './addonCodes';

const code = (json: string) => btoa(json);
const many = Array.from({ length: MAX_IMPORT_IDS + 100 }, (_, i) => i + 1);

describe('import and export codes', () => {
  it.each<[string, string, number[] | null]>([
    ['an export reads back, each id once', exportCode([3, 1, 3]), [3, 1]],
    ['an export leaves out what is not a positive id', exportCode([0, -1, '7', 2.5, 4, Number.NaN]), [4]],
    ['a code of the addons page', code('[12,34]'), [12, 34]],
    ['a code wrapped over lines and padded with blanks', `  ${code('[12,34,56]').replace(/(.{4})/g, '$1\n')}  `, [12, 34, 56]],
    ['repeated ids count once', code('[5,5,6,5]'), [5, 6]],
    ['numeric text, true and fractions are not ids', code('[0,-2,"7",9.5,true,null,8]'), [8]],
    ['only ids that are not ids', code('[0,-2,"7",9.5,true]'), null],
    ['ids beyond the safe integers', code('[1e20, 9007199254740993]'), null],
    ['an empty list', code('[]'), null],
    ['text', code('"text"'), null],
    ['an object', code('{"ids":[1]}'), null],
    ['cut JSON', code('[1,'), null],
    ['not Base64', '%%%', null],
    ['nothing', '   ', null],
  ])('%s', (_what, input, ids) => {
    expect(parseImportCode(input)).toEqual(ids);
  });

  it(`keeps the first ${MAX_IMPORT_IDS} ids of a longer code`, () => {
    expect(parseImportCode(exportCode(many))).toEqual(many.slice(0, MAX_IMPORT_IDS));
  });
});
