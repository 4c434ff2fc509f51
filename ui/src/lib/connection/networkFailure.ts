// Which request failures mean "the web service cannot be reached" (and so switch the window
// to the reconnecting overlay) and which are ordinary answers or the caller's own doing.

const UNREACHABLE_STATUSES = new Set([502, 503, 504]);
const NETWORK_CODES = new Set(['ECONNREFUSED', 'ETIMEDOUT', 'ENOTFOUND', 'ECONNRESET', 'ERR_NETWORK', 'ECONNABORTED']);
const NETWORK_MESSAGES = ['Bad Gateway', 'Service Unavailable', 'Gateway Timeout', 'Network Error', 'Failed to fetch'];
/** The core refused to send the request at all (its outbound policy): no network involved. */
const REFUSED_BY_CORE = new Set(['INVALID_URL', 'INVALID_METHOD']);

interface FailureLike {
  name?: unknown;
  code?: unknown;
  message?: unknown;
  status?: unknown;
  response?: { status?: unknown } | null;
  cause?: unknown;
  __CANCEL__?: unknown;
}

function asRecord(value: unknown): FailureLike | null {
  return value && typeof value === 'object' ? (value as FailureLike) : null;
}

/** A request the caller cancelled itself (a superseded search, a page left): not a failure of the network. */
export function isCancelled(error: unknown): boolean {
  const e = asRecord(error);
  if (!e) return false;
  return e.__CANCEL__ === true || e.code === 'ERR_CANCELED' || e.name === 'CanceledError' || e.name === 'AbortError';
}

function statusOf(e: FailureLike): number | undefined {
  const status = e.response?.status ?? e.status;
  return typeof status === 'number' ? status : undefined;
}

export function isNetworkFailure(error: unknown): boolean {
  if (isCancelled(error)) return false;
  const e = asRecord(error);
  if (!e) return typeof error === 'string' && NETWORK_MESSAGES.some((m) => error.includes(m));
  const status = statusOf(e);
  if (status !== undefined) return UNREACHABLE_STATUSES.has(status);
  const cause = asRecord(e.cause);
  if (cause && typeof cause.code === 'string' && REFUSED_BY_CORE.has(cause.code)) return false;
  if (typeof e.code === 'string' && NETWORK_CODES.has(e.code)) return true;
  const message = typeof e.message === 'string' ? e.message : '';
  if (NETWORK_MESSAGES.some((m) => message.includes(m))) return true;
  // Timed out or aborted by the transport (not by the caller, handled above).
  return /timed? ?out|timeout was reached|aborted/i.test(message);
}
