// Export and import codes: Base64 of the JSON list of addon ids. Only positive integers
// count; an import keeps each once and at most MAX_IMPORT_IDS, so a pasted code cannot queue
// an unbounded run of installs.
export const MAX_IMPORT_IDS = 500;

function isPositiveId(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value > 0;
}

function toBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function fromBase64(code: string): string {
  const binary = atob(code.replace(/\s+/g, ''));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

export function exportCode(ids: readonly unknown[]): string {
  return toBase64(JSON.stringify([...new Set(ids.filter(isPositiveId))]));
}

/** The ids of an import code, or null when the code is not a list with a positive id. */
export function parseImportCode(code: string): number[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(fromBase64(code.trim()));
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const ids = [...new Set(parsed.filter(isPositiveId))].slice(0, MAX_IMPORT_IDS);
  return ids.length > 0 ? ids : null;
}
