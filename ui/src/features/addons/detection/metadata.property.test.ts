import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  catalogMetadata,
  customMetadata,
  CUSTOM_FILENAME,
  parseMetadata,
  repositoryMetadata,
  scanMetadata,
  toggleDisableUpdates,
} from './metadata';

// Values as the writers receive them: one line, no surrounding white space, not empty.
const valueChars = fc.constantFrom(...'abcXYZ019 ._-:/@+#()[]'.split(''));
const value = fc
  .stringOf(valueChars, { minLength: 1, maxLength: 24 })
  .map((text) => text.trim())
  .filter((text) => text !== '');
// Folder names: no comma (the list separator).
const folder = value.filter((text) => !text.includes(','));
const folders = fc.array(folder, { minLength: 1, maxLength: 4 });
const id = fc.integer({ min: 1, max: 2 ** 31 });
const optional = fc.option(value, { nil: undefined });

describe('metadata files read back what was written', () => {
  it('catalogue form', () => {
    fc.assert(
      fc.property(
        fc.record({
          id,
          folders,
          filename: value,
          version: value,
          updatedAt: value,
          gitFingerprint: optional,
          gitRef: optional,
          disableUpdates: fc.boolean(),
        }),
        (input) => {
          const meta = parseMetadata(catalogMetadata(input));
          expect(meta).toMatchObject({
            id: input.id,
            folders: input.folders,
            filename: input.filename,
            wordPressVersion: input.version,
            backendVersion: input.version,
            updatedAt: input.updatedAt,
            gitFingerprint: input.gitFingerprint,
            gitRef: input.gitRef,
            disableUpdates: input.disableUpdates,
            customAddon: false,
            repoImport: false,
          });
        },
      ),
    );
  });

  it('repository form', () => {
    fc.assert(
      fc.property(
        fc.record({ folders, repoUrl: value, repoName: value, gitFingerprint: optional, gitRef: optional }),
        (input) => {
          const meta = parseMetadata(repositoryMetadata(input));
          expect(meta).toMatchObject({ id: 0, repoImport: true, disableUpdates: false, ...input });
        },
      ),
    );
  });

  it('custom and scan forms', () => {
    fc.assert(
      fc.property(fc.record({ id, folders, updatedAt: value, filename: value }), (input) => {
        expect(parseMetadata(customMetadata(input))).toMatchObject({
          id: input.id,
          folders: input.folders,
          filename: CUSTOM_FILENAME,
          updatedAt: input.updatedAt,
          disableUpdates: true,
          customAddon: true,
        });
        expect(parseMetadata(scanMetadata(input))).toMatchObject({
          id: input.id,
          folders: input.folders,
          filename: input.filename,
          updatedAt: input.updatedAt,
          disableUpdates: false,
        });
      }),
    );
  });

  it('toggling updates twice restores the file', () => {
    fc.assert(
      fc.property(fc.record({ id, folders, filename: value, version: value, updatedAt: value }), (input) => {
        const text = catalogMetadata(input);
        const off = toggleDisableUpdates(text);
        expect(off.disabled).toBe(true);
        expect(parseMetadata(off.text).disableUpdates).toBe(true);
        const on = toggleDisableUpdates(off.text);
        expect(on).toEqual({ text, disabled: false });
      }),
    );
  });
});
