// The installer screens' rules: when setup mode is on, which folder Continue hands to the
// core, and how a progress event reads.
import type { SetupContext } from '@/native/commands';

export function isSetupActive(context: Pick<SetupContext, 'active'> | null, hash: string): boolean {
  return context?.active === true || /^#\/setup(?:[/?]|$)/.test(hash);
}

/** A Windows folder whose last segment is "Brimvale": kept if it already is (any case), else appended. */
export function windowsInstallDir(text: string): string {
  const trimmed = text.trim();
  if (/^[A-Za-z]:$/.test(trimmed)) return `${trimmed}\\Brimvale`;
  const last = trimmed.split(/[\\/]+/).filter(Boolean).pop() ?? '';
  if (last.toLowerCase() === 'brimvale') return trimmed;
  const sep = trimmed.includes('/') && !trimmed.includes('\\') ? '/' : '\\';
  return trimmed.endsWith(sep) ? `${trimmed}Brimvale` : `${trimmed}${sep}Brimvale`;
}

/**
 * The folder Continue passes to `finish_setup`. Only Windows lets the user pick one; elsewhere
 * it is the folder the core suggested (the core refuses ".", so passing that would never
 * finish).
 */
export function installDirArgument(platform: string, typed: string, context: Pick<SetupContext, 'installDir'>): string {
  if (platform === 'windows') return windowsInstallDir(typed);
  return context.installDir.trim() || typed.trim() || '.';
}

export const STEP_KEYS: Record<string, string> = {
  preparing: 'setup.steps.preparing',
  copying: 'setup.steps.copying',
  registering: 'setup.steps.registering',
  shortcuts: 'setup.steps.shortcuts',
  launching: 'setup.steps.launching',
  finishing: 'setup.steps.finishing',
};

export function stepLabelKey(step: unknown): string {
  return (typeof step === 'string' && STEP_KEYS[step]) || 'setup.steps.preparing';
}

export function clampPercent(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  return Number.isFinite(n) ? Math.min(100, Math.max(0, Math.round(n))) : 0;
}

/** From 99 % on the core has handed over to the installed copy; a failure then is no failure of the setup. */
export const HANDED_OVER_PERCENT = 99;
