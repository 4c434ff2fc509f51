// @vitest-environment jsdom
import { act, cleanup, render } from '@testing-library/react';
import { useRef } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { INFINITE_RETRY_MS, endIsNear, useInfiniteScroll } from './useInfiniteScroll';

function List(props: { endTop: number; hasMore: boolean; busy: () => boolean; loadMore: () => void; items: unknown }) {
  const end = useRef<HTMLDivElement>(null);
  useInfiniteScroll({ enabled: true, end, hasMore: props.hasMore, busy: props.busy, loadMore: props.loadMore, items: props.items });
  return <div ref={(node) => {
    end.current = node;
    if (node) node.getBoundingClientRect = () => ({ top: props.endTop }) as DOMRect;
  }} />;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('infinite paging', () => {
  it.each([
    [768 + 1000, 768, true],
    [768 + 1001, 768, false],
    [-50, 768, true],
  ])('the end at %i px with a %i px window is near: %s', (top, height, near) => {
    expect(endIsNear(top, height)).toBe(near);
  });

  it('a page still loading defers the check by 250 ms instead of asking twice', () => {
    let busy = true;
    const loadMore = vi.fn();
    render(<List endTop={100} hasMore busy={() => busy} loadMore={loadMore} items={1} />);
    expect(loadMore).not.toHaveBeenCalled();
    act(() => void window.dispatchEvent(new Event('resize')));
    busy = false;
    act(() => void vi.advanceTimersByTime(INFINITE_RETRY_MS - 1));
    expect(loadMore).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(loadMore).toHaveBeenCalledTimes(1);
  });

  it('asks for nothing when the end is far or there is no next page', () => {
    const loadMore = vi.fn();
    const { rerender } = render(<List endTop={5000} hasMore busy={() => false} loadMore={loadMore} items={1} />);
    act(() => void document.dispatchEvent(new Event('scroll')));
    rerender(<List endTop={100} hasMore={false} busy={() => false} loadMore={loadMore} items={2} />);
    act(() => void document.dispatchEvent(new Event('scroll')));
    expect(loadMore).not.toHaveBeenCalled();
  });
});
