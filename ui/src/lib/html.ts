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

const ALLOWED_TAGS = [
  'a', 'b', 'strong', 'i', 'em', 'u', 's', 'p', 'br', 'hr', 'div', 'span', 'ul', 'ol', 'li', 'blockquote',
  'code', 'pre', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'img', 'table', 'thead', 'tbody', 'tr', 'th', 'td', 'small', 'sub', 'sup',
];
const ALLOWED_ATTR = ['href', 'src', 'alt', 'title', 'width', 'height', 'colspan', 'rowspan'];
const SAFE_URL = /^(?:https?:|mailto:)/i;

let hooked = false;

function hookOnce(): void {
  if (hooked) return;
  hooked = true;
  DOMPurify.addHook('afterSanitizeAttributes', (node) => {
    if (!(node instanceof Element)) return;
    for (const name of ['href', 'src']) {
      const value = node.getAttribute(name);
      if (value !== null && !SAFE_URL.test(value.trim())) node.removeAttribute(name);
    }
    // Links leave through the external-link guard, never into a new window of the page.
    if (node.tagName === 'A') node.setAttribute('rel', 'noopener noreferrer');
  });
}

/**
 * HTML of a remote service, safe to render: an allow-list of tags and attributes, no scripts,
 * no event handlers, no styles, and only http(s) and mailto addresses.
 */
export function sanitizeHtml(html: unknown): string {
  if (typeof html !== 'string' || html === '') return '';
  hookOnce();
  return DOMPurify.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR, ALLOW_DATA_ATTR: false, ALLOW_ARIA_ATTR: false });
}
