import type { BlockerType } from './commands';

/**
 * A failed native call as page code sees it: the command error's text as the message and its
 * `code`, `path` and `blockerType` unchanged, so callers can branch on them.
 */
export class PageError extends Error {
  readonly code?: string;
  readonly path?: string;
  readonly blockerType?: BlockerType;

  constructor(message: string, details: { code?: string; path?: string; blockerType?: BlockerType } = {}) {
    super(message);
    this.name = 'PageError';
    if (details.code !== undefined) this.code = details.code;
    if (details.path !== undefined) this.path = details.path;
    if (details.blockerType !== undefined) this.blockerType = details.blockerType;
  }
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' && value !== '' ? value : undefined;
}

/** Turns whatever a command call rejected with (command error, rejection text, ...) into a PageError. */
export function toPageError(reason: unknown): PageError {
  if (reason instanceof PageError) return reason;
  if (typeof reason === 'string') return new PageError(reason || 'Native request failed');
  if (reason && typeof reason === 'object') {
    const record = reason as Record<string, unknown>;
    const code = text(record.code);
    const message = text(record.message) ?? code ?? 'Native request failed';
    const blocker = text(record.blockerType) as BlockerType | undefined;
    return new PageError(message, { code, path: text(record.path), blockerType: blocker });
  }
  return new PageError('Native request failed');
}

/** The bridge's rejection for a command the core does not have. */
export function isMissingCommand(reason: unknown): boolean {
  const message = typeof reason === 'string' ? reason : reason instanceof Error ? reason.message : '';
  return /^command \S+ not found$/.test(message.trim());
}
