import { describe, expect, it, vi } from 'vitest';
import { PageError } from '@/native/errors';
import { clampPercent, installDirArgument, isSetupActive, stepLabelKey, windowsInstallDir } from './setupRules';
import { runContinue, type SetupNative } from './setupSequence';

describe('setup mode', () => {
  it.each<[boolean | null, string, boolean]>([
    [true, '', true],
    [false, '#/setup', true],
    [null, '#/setup/', true],
    [false, '#/settings', false],
    [false, '#/setupx', false],
    [null, '', false],
  ])('active %s at "%s" -> %s', (active, hash, expected) => {
    expect(isSetupActive(active === null ? null : { active }, hash)).toBe(expected);
  });
});

describe('installation folder', () => {
  it.each([
    ['D:\\Apps', 'D:\\Apps\\Brimvale'],
    ['D:\\Apps\\', 'D:\\Apps\\Brimvale'],
    ['C:', 'C:\\Brimvale'],
    ['C:\\', 'C:\\Brimvale'],
    ['E:\\Games\\BRIMVALE', 'E:\\Games\\BRIMVALE'],
    ['E:/Games/brimvale/', 'E:/Games/brimvale/'],
    ['E:/Games', 'E:/Games/Brimvale'],
    ['  E:\\Mixed/Path  ', 'E:\\Mixed/Path\\Brimvale'],
  ])('Windows: %s -> %s', (typed, expected) => {
    expect(windowsInstallDir(typed)).toBe(expected);
  });

  it('elsewhere passes the folder the core suggested, never "." while it has one', () => {
    const context = { installDir: ' /home/u/.local/share/Brimvale ' };
    expect(installDirArgument('linux', '', context)).toBe('/home/u/.local/share/Brimvale');
    expect(installDirArgument('linux', '', { installDir: '' })).toBe('.');
    expect(installDirArgument('windows', 'D:\\Apps', context)).toBe('D:\\Apps\\Brimvale');
  });
});

describe('progress display', () => {
  it.each([
    ['copying', 'setup.steps.copying'],
    ['registering', 'setup.steps.registering'],
    ['finishing', 'setup.steps.finishing'],
    ['unpacking', 'setup.steps.preparing'],
    [undefined, 'setup.steps.preparing'],
  ])('step %s reads %s', (step, key) => {
    expect(stepLabelKey(step)).toBe(key);
  });

  it.each([
    [-5, 0],
    [150, 100],
    ['42', 42],
    [Number.NaN, 0],
  ])('percent %s is shown as %s', (value, shown) => {
    expect(clampPercent(value)).toBe(shown);
  });
});

describe('Continue', () => {
  function run(finish: () => Promise<null>, reachedDuringFinish = 0) {
    const calls: string[] = [];
    let reached = 0;
    const native: SetupNative = {
      setAppLanguage: vi.fn(async (code: unknown) => {
        calls.push(`language ${String(code)}`);
        return String(code);
      }),
      finishSetup: vi.fn(async (dir: string) => {
        calls.push(`finish ${dir}`);
        reached = Math.max(reached, reachedDuringFinish);
        return finish();
      }),
    };
    const progress = vi.fn((percent: number, step: string) => {
      calls.push(`progress ${percent} ${step}`);
      reached = Math.max(reached, percent);
    });
    const outcome = runContinue({
      native,
      language: 'de',
      installDir: '/home/u/.local/share/Brimvale',
      progress,
      reached: () => reached,
      fallbackMessage: 'Could not finish setup. Please try again.',
    });
    return { outcome, calls };
  }

  it('shows preparing, keeps the language, then installs into the folder', async () => {
    const { outcome, calls } = run(async () => null);
    expect(await outcome).toEqual({ kind: 'finished' });
    expect(calls).toEqual(['progress 4 preparing', 'language de', 'finish /home/u/.local/share/Brimvale']);
  });

  it.each<[string, unknown, number, unknown]>([
    ['a refusal shows its message', new PageError('Choose a folder outside the current install location.', { code: 'INVALID_PATH' }), 4,
      { kind: 'failed', message: 'Choose a folder outside the current install location.' }],
    ['a failure without text shows the fallback', new PageError('', { code: 'IO_ERROR' }), 82,
      { kind: 'failed', message: 'Could not finish setup. Please try again.' }],
    ['a failure after the hand-over still opens the application', new PageError('Bridge closed', { code: 'IO_ERROR' }), 100, { kind: 'finished' }],
  ])('%s', async (_name, error, reached, expected) => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { outcome } = run(() => Promise.reject(error), reached);
    expect(await outcome).toEqual(expected);
    spy.mockRestore();
  });

  it('a language that cannot be kept does not stop the installation', async () => {
    const spy = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const finishSetup = vi.fn(async () => null);
    const outcome = await runContinue({
      native: { setAppLanguage: () => Promise.reject(new Error('disk full')), finishSetup },
      language: 'fr',
      installDir: '/x/Brimvale',
      progress: () => undefined,
      reached: () => 4,
      fallbackMessage: 'fallback',
    });
    expect(outcome).toEqual({ kind: 'finished' });
    expect(finishSetup).toHaveBeenCalledWith('/x/Brimvale');
    spy.mockRestore();
  });
});
