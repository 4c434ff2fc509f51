// What Continue does: show the first progress, keep the chosen language, and ask the core to
// install. The outcome is either "open the main application" or a message for the folder screen.
import type { NativeFacade } from '@/native/facade';
import { HANDED_OVER_PERCENT } from './setupRules';

export type SetupNative = Pick<NativeFacade, 'setAppLanguage' | 'finishSetup'>;

export type ContinueOutcome = { kind: 'finished' } | { kind: 'failed'; message: string };

export interface ContinueDeps {
  native: SetupNative;
  language: string;
  installDir: string;
  /** Shows a progress step; the screen also feeds it from the core's events. */
  progress: (percent: number, step: string) => void;
  /** The highest percentage reached so far (events included). */
  reached: () => number;
  fallbackMessage: string;
}

function messageOf(error: unknown): string {
  const message = (error as { message?: unknown } | null)?.message;
  return typeof message === 'string' ? message.trim() : typeof error === 'string' ? error.trim() : '';
}

export async function runContinue(deps: ContinueDeps): Promise<ContinueOutcome> {
  deps.progress(4, 'preparing');
  try {
    await deps.native.setAppLanguage(deps.language);
  } catch (error) {
    console.error('[Setup] Could not keep the language:', error);
  }
  try {
    await deps.native.finishSetup(deps.installDir);
    return { kind: 'finished' };
  } catch (error) {
    if (deps.reached() >= HANDED_OVER_PERCENT) return { kind: 'finished' };
    console.error('[Setup] Setup failed:', error);
    return { kind: 'failed', message: messageOf(error) || deps.fallbackMessage };
  }
}
