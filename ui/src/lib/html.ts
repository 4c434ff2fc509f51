// Text out of HTML from a remote service. The HTML is sanitised first and only parsed into
// inert documents, so nothing in it runs or loads.
import DOMPurify from 'dompurify';

const BLOCK_END = /<\/(p|div|li|h[1-6]|blockquote|tr)\s*>|<br\s*\/?>/gi;

/** Tags removed, entities decoded, runs of white space collapsed to one blank. */
export function htmlToText(html: unknown): string {
  if (typeof html !== 'string' || html === '') return '';
  // Block ends become blanks, so "<p>a</p><p>b</p>" reads "a b".
  const spaced = html.replace(BLOCK_END, '$& ');
  const body = DOMPurify.sanitize(spaced, { RETURN_DOM: true }) as HTMLElement;
  return (body.textContent ?? '').replace(/\s+/g, ' ').trim();
}

/** The content of `<meta property="og:image">` when it is an http(s) address. */
export function ogImage(html: string, baseUrl?: string): string | undefined {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const meta = doc.querySelector('meta[property="og:image"], meta[name="og:image"]');
  const content = meta?.getAttribute('content')?.trim();
  if (!content) return undefined;
  try {
    const url = new URL(content, baseUrl);
    return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : undefined;
  } catch {
    return undefined;
  }
}
