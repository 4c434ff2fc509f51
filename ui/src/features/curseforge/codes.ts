// Import and export codes: Base64 of the JSON list of addon ids (positive integers only).

export function exportCode(ids: readonly number[]): string {
  const clean = [...new Set(ids.filter((id) => Number.isSafeInteger(id) && id > 0))];
  return btoa(JSON.stringify(clean));
}

/** The ids of a code; null when it is not a Base64 JSON list with at least one positive number. */
export function parseImportCode(code: string): number[] | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(atob(code.trim()));
  } catch {
    return null;
  }
  if (!Array.isArray(parsed)) return null;
  const ids = [...new Set(parsed.map(Number).filter((id) => Number.isSafeInteger(id) && id > 0))];
  return ids.length ? ids : null;
}
