// Import and export codes of both addon pages: Base64 of the JSON list of addon ids, one format,
// so a code from either page reads on the other. Only positive integers count (not
// numeric text, not true); an import keeps each id once and at most MAX_IMPORT_IDS, so a
// pasted code cannot queue an unbounded run of installs.
export const MAX_IMPORT_IDS = 500;

function isPositiveId(value: unknown): value is number {
  return typeof value === 'number' && Number.isSafeInteger(value) && value > 0;
}

function toBase64(text: string): string {
  let binary = '';
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function fromBase64(code: string): string {
  const binary = atob(code.replace(/\s+/g, ''));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

export function exportCode(ids: readonly unknown[]): string {
  return toBase64(JSON.stringify([...new Set(ids.filter(isPositiveId))]));
}

/** The ids of a code; null when it is not a Base64 JSON list with at least one positive id. */
export function parseImportCode(code: string): number[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fromBase64(code.trim()));
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const ids = [...new Set(parsed.filter(isPositiveId))].slice(0, MAX_IMPORT_IDS);
  return ids.length ? ids : null;
}
