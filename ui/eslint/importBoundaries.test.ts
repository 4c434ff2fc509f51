import { ESLint } from 'eslint';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';

// Runs the project's own lint configuration, so a mistake in its wiring fails here too.
const ui = fileURLToPath(new URL('..', import.meta.url));
const eslint = new ESLint({ cwd: ui });

async function boundaryProblems(file: string, code: string): Promise<string[]> {
  const [result] = await eslint.lintText(code, { filePath: `${ui}${file}` });
  return (result?.messages ?? [])
    .filter((message) => message.ruleId === 'brimvale/import-boundaries')
    .map((message) => message.messageId ?? message.message);
}

const imports = (source: string) => `import { x } from '${source}';\nexport const y = x;\n`;

describe('import boundaries', () => {
  // The first lint loads the whole configuration (type-aware parser included); on a busy
  // machine that alone outlasts a case's time limit, so it is done once before the cases.
  beforeAll(async () => {
    await boundaryProblems('src/main.tsx', 'export {};\n');
  }, 120_000);

  it.each([
    // A feature stands on the shared folders and its own folder only.
    ['src/features/auth/LoginPage.tsx', imports('@/components/Flag'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/native/native'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/lib/httpClient'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/i18n/i18n'), []],
    ['src/features/auth/LoginPage.tsx', imports('./session'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/features/auth/session'), []],
    ['src/features/auth/form/Field.tsx', imports('../session'), []],
    ['src/features/auth/LoginPage.tsx', imports('react'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/features/downloads/format'), ['forbidden']],
    ['src/features/auth/LoginPage.tsx', imports('../downloads/format'), ['relative', 'forbidden']],
    ['src/features/auth/LoginPage.tsx', imports('@/app/session'), ['forbidden']],
    ['src/features/auth/LoginPage.tsx', imports('@/main'), ['forbidden']],
    ['src/features/auth/LoginPage.tsx', imports('@/features/auth'), []],
    ['src/features/auth/LoginPage.tsx', imports('@/features/downloads'), ['forbidden']],
    // Every form of import counts, not only the static one.
    ['src/features/auth/LoginPage.tsx', "export const p = import('@/features/downloads/format');\n", ['forbidden']],
    ['src/features/auth/LoginPage.tsx', 'export const p = import(`@/app/session`);\n', ['forbidden']],
    ['src/features/auth/LoginPage.tsx', "export * from '@/features/downloads/format';\n", ['forbidden']],
    ['src/features/auth/LoginPage.tsx', "export { session } from '@/app/session';\n", ['forbidden']],
    ['src/features/auth/LoginPage.tsx', "export type S = import('@/app/session').Session;\n", ['forbidden']],
    ['src/features/auth/LoginPage.tsx', "import type { S } from '@/app/session';\nexport type T = S;\n", ['forbidden']],
    // The shared folders never reach up into the frame or a feature.
    ['src/lib/httpClient.ts', imports('@/native/native'), []],
    ['src/lib/httpClient.ts', imports('@/components/assets'), []],
    ['src/lib/httpClient.ts', imports('./config'), []],
    ['src/lib/httpClient.ts', imports('@/app/startup'), ['forbidden']],
    ['src/lib/httpClient.ts', imports('@/features/downloads/format'), ['forbidden']],
    ['src/components/assets.ts', imports('@/features/downloads/downloadsList'), ['forbidden']],
    ['src/components/toasts/ToastHost.tsx', imports('../Tip'), []],
    ['src/i18n/i18n.ts', imports('@/native/native'), []],
    ['src/i18n/i18n.ts', imports('@/app/frameStore'), ['forbidden']],
    // The bridge to the core imports nothing of the page.
    ['src/native/native.ts', imports('./facade'), []],
    ['src/native/native.ts', imports('@/native/commands'), []],
    ['src/native/native.ts', imports('@/lib/fetchRouting'), ['forbidden']],
    ['src/native/native.ts', imports('../lib/consoleForwarding'), ['relative', 'forbidden']],
    ['src/native/native.ts', imports('@/components/Tip'), ['forbidden']],
    ['src/native/native.ts', imports('@/i18n/i18n'), ['forbidden']],
    ['src/native/native.ts', imports('@/app/startup'), ['forbidden']],
    // The frame and the entry wire everything together, through the alias.
    ['src/app/AppRoutes.tsx', "export const p = import('@/features/auth/LoginPage');\n", []],
    ['src/app/MainApp.tsx', imports('../features/downloads/DownloadsDialog'), ['relative']],
    ['src/main.tsx', imports('@/app/startup'), []],
    ['src/main.tsx', "import './styles.css';\n", []],
    ['src/main.tsx', imports('./app/startup'), ['relative']],
    // A new folder has to be placed in the table before it can import anything.
    ['src/hooks/useThing.ts', imports('react'), ['unknownFolder']],
    // Outside src/ the layers do not apply.
    ['vite.config.ts', imports('./src/app/startup'), []],
  ] as const)('%s: %j', async (file, code, expected) => {
    expect(await boundaryProblems(file, code)).toEqual(expected);
  });

  it('says which folders may be imported instead', async () => {
    const [result] = await eslint.lintText(imports('@/features/downloads/format'), {
      filePath: `${ui}src/features/auth/LoginPage.tsx`,
    });
    const problem = result?.messages.find((message) => message.ruleId === 'brimvale/import-boundaries');
    expect(problem?.message).toBe(
      'features/auth/ may not import from features/downloads/; it may import native/, lib/, components/, i18n/, its own folder.',
    );
  });
});
