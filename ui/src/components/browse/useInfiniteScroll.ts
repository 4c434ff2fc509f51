import { useEffect, useRef, type RefObject } from 'react';

export const INFINITE_MARGIN_PX = 1000;
export const INFINITE_RETRY_MS = 250;

export interface InfiniteScrollOptions {
  enabled: boolean;
  /** The marker after the last item. */
  end: RefObject<HTMLElement | null>;
  hasMore: boolean;
  /** True while a page is loading: the check is deferred instead of asking twice. */
  busy: () => boolean;
  loadMore: () => void;
  /** Changes when items arrive, so a list still short of the screen asks for the next page. */
  items: unknown;
}

/** Whether the end marker is within the margin below the visible area. */
export function endIsNear(endTop: number, viewportHeight: number, margin = INFINITE_MARGIN_PX): boolean {
  return endTop - viewportHeight <= margin;
}

/**
 * Infinite paging: the next page when the end of the list comes within 1000 px of view, checked
 * on any scroll, on resize and after each load; a load still running defers the check by 250 ms.
 */
export function useInfiniteScroll(options: InfiniteScrollOptions): void {
  const latest = useRef(options);
  latest.current = options;
  const { enabled, hasMore, items } = options;
  useEffect(() => {
    if (!enabled || !hasMore) return;
    let retry: ReturnType<typeof setTimeout> | undefined;
    const check = () => {
      const now = latest.current;
      const end = now.end.current;
      if (!now.enabled || !now.hasMore || !end) return;
      if (!endIsNear(end.getBoundingClientRect().top, window.innerHeight)) return;
      if (now.busy()) {
        retry ??= setTimeout(() => {
          retry = undefined;
          check();
        }, INFINITE_RETRY_MS);
        return;
      }
      now.loadMore();
    };
    document.addEventListener('scroll', check, true);
    window.addEventListener('resize', check);
    check();
    return () => {
      document.removeEventListener('scroll', check, true);
      window.removeEventListener('resize', check);
      if (retry !== undefined) clearTimeout(retry);
    };
  }, [enabled, hasMore, items]);
}
