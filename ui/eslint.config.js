// Lint is syntax-only (no type information) so it stays fast; `npm run typecheck` covers types.
import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import { fileURLToPath } from 'node:url';
import tseslint from 'typescript-eslint';
import boundaries from './eslint/importBoundaries.js';

export default defineConfig(
  { ignores: ['dist/'] },
  js.configs.recommended,
  tseslint.configs.recommended,
  reactHooks.configs['recommended-latest'],
  {
    // As tsc does: a key left out of an object by destructuring the rest is not "unused".
    rules: { '@typescript-eslint/no-unused-vars': ['error', { ignoreRestSiblings: true }] },
  },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { brimvale: boundaries },
    rules: {
      'brimvale/import-boundaries': ['error', { src: fileURLToPath(new URL('./src', import.meta.url)) }],
    },
  },
  {
    files: ['*.{js,mjs,ts}', 'eslint/**', 'scripts/**'],
    languageOptions: { globals: globals.node },
  },
);
