// Title normalisation: the form in which a catalogue title and a TOC title of the same addon
// compare equal, whatever colour codes, library markers, flavour words or version numbers
// either carries.

const NAMED_ENTITIES: Record<string, string> = {
  amp: '&',
  lt: '<',
  gt: '>',
  quot: '"',
  apos: "'",
  nbsp: ' ',
  ndash: '–',
  mdash: '—',
  lsquo: '‘',
  rsquo: '’',
  ldquo: '“',
  rdquo: '”',
  hellip: '…',
};

export function decodeEntities(value: string): string {
  return value.replace(/&(#x[0-9a-f]+|#\d+|[a-z]+);/gi, (whole, body: string) => {
    if (body[0] === '#') {
      const code = body[1] === 'x' || body[1] === 'X' ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      return Number.isFinite(code) && code > 0 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return NAMED_ENTITIES[body.toLowerCase()] ?? whole;
  });
}

function normalizeOnce(title: string): string {
  return decodeEntities(title)
    .replace(/\|c[0-9a-f]{8}/gi, '')
    .replace(/\|r/gi, '')
    .replace(/\|H.*?\|h/gi, '')
    .replace(/\|T.*?\|t/gi, '')
    .replace(/\|A.*?\|a/gi, '')
    .toLowerCase()
    .replace(/[<>]/g, '')
    .replace(/[‘’‛′]/g, "'")
    .replace(/[“”„″]/g, '"')
    .replace(/\s+/g, ' ')
    .replace(/(^|[\s-])+ace\d*(?=$|[\s-])[\s-]*/g, ' ')
    .replace(/\b(classic|retail|tbc|shadowlands|2024|2023)\b/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .replace(/[\s-]+$/, '')
    .replace(/\s*v?\d+(\.\d+)*$/, '')
    .replace(/[\s-]+$/, '')
    .trim();
}

/**
 * Repeated until nothing changes, so that a normalised title stays as it is: one pass leaves
 * the next layer of a stacked escape ("&amp;amp;"), version ("Foo 1 2") or marker behind.
 * Every pass after the first only removes characters, so this ends.
 */
export function normalizeTitle(title: string | null | undefined): string {
  let value = normalizeOnce(String(title ?? ''));
  for (let next = normalizeOnce(value); next !== value; next = normalizeOnce(value)) value = next;
  return value;
}
