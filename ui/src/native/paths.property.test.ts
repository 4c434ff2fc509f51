import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { pathDirname, pathJoin, pathNormalize, pathRelative, pathToStorage, type PathSep } from './paths';

const SEPS: PathSep[] = ['\\', '/'];

// Any mix of separators, drive prefixes and names.
const rawPath = fc
  .array(fc.constantFrom('C:', 'd:', '/', '\\', '//', '\\\\', 'Games', 'WoW', 'Inter face', '.', '..', 'ä'), {
    maxLength: 8,
  })
  .map((parts) => parts.join(''));
const anyPath = fc.oneof(rawPath, fc.string({ maxLength: 16 }));
// A folder name: not empty, no separator, not a drive.
const segment = fc
  .stringOf(fc.constantFrom(...'abcXYZ09 ._-'.split('')), { minLength: 1, maxLength: 8 })
  .filter((name) => name.trim() !== '' && name !== '.' && name !== '..');
const base = fc
  .tuple(fc.constantFrom('C:\\', '/', '\\\\server\\share\\'), fc.array(segment, { minLength: 1, maxLength: 4 }))
  .map(([root, names]) => root + names.join('\\'));

describe.each(SEPS)('path helpers with %s', (sep) => {
  const other = sep === '\\' ? '/' : '\\';

  it('normalise once for all', () => {
    fc.assert(
      fc.property(anyPath, (p) => {
        const once = pathNormalize(p, sep);
        expect(pathNormalize(once, sep)).toBe(once);
        expect(once.includes(other)).toBe(false);
        expect(pathToStorage(once)).toBe(pathToStorage(p));
      }),
    );
  });

  it('join, relative and dirname agree', () => {
    fc.assert(
      fc.property(base, fc.array(segment, { minLength: 1, maxLength: 4 }), (root, names) => {
        const joined = pathJoin(sep, root, ...names);
        expect(joined).toBe(pathNormalize(`${root}${sep}${names.join(sep)}`, sep));
        expect(pathRelative(root, joined, sep)).toBe(names.join(sep));
        expect(pathRelative(root.toUpperCase(), joined, sep)).toBe(names.join(sep));
        expect(pathDirname(joined, sep)).toBe(pathJoin(sep, root, ...names.slice(0, -1)));
      }),
    );
  });
});
