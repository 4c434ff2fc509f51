import { useMemo } from 'react';
import { sanitizeHtml } from '@/lib/html';

// Remote HTML, sanitised before it reaches the page; its links leave through the external-link guard.
export function SafeHtml(props: { html: unknown; className?: string; testId?: string }) {
  const safe = useMemo(() => sanitizeHtml(props.html), [props.html]);
  return <div className={props.className} data-testid={props.testId} dangerouslySetInnerHTML={{ __html: safe }} />;
}
