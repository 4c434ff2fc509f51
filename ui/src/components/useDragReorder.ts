// Drag to reorder a vertical list (the pinned servers, the servers page): the drag starts once
// the pointer has moved 6 pixels, a floating copy follows the pointer, the others slide
// (220 ms) to make room at the slot whose centre is nearest, and the release reports the
// move. The click ending a drag is swallowed.
import { useCallback, useEffect, useRef, useState, type CSSProperties, type PointerEvent } from 'react';

export const DRAG_THRESHOLD_PX = 6;
export const SLIDE_MS = 220;

export interface DragState {
  from: number;
  to: number;
  /** Where the floating copy is drawn (viewport pixels). */
  top: number;
  left: number;
  width: number;
  height: number;
}

interface Pending {
  index: number;
  startX: number;
  startY: number;
  grabY: number;
  centres: number[];
  slot: number;
  rect: DOMRect;
}

export function useDragReorder(count: number, onMove: (from: number, to: number) => void) {
  const [drag, setDrag] = useState<DragState | null>(null);
  const pending = useRef<Pending | null>(null);
  const dragRef = useRef<DragState | null>(null);
  const swallowClick = useRef(false);
  const items = useRef<(HTMLElement | null)[]>([]);
  const onMoveRef = useRef(onMove);
  onMoveRef.current = onMove;

  const update = (next: DragState | null) => {
    dragRef.current = next;
    setDrag(next);
  };

  const finish = useCallback(() => {
    window.removeEventListener('pointermove', moveListener.current);
    window.removeEventListener('pointerup', upListener.current);
    window.removeEventListener('pointercancel', upListener.current);
    pending.current = null;
  }, []);

  const moveListener = useRef((event: globalThis.PointerEvent) => {
    const start = pending.current;
    if (!start) return;
    if (!dragRef.current) {
      if (Math.hypot(event.clientX - start.startX, event.clientY - start.startY) < DRAG_THRESHOLD_PX) return;
    }
    const to = nearestSlot(start.centres, event.clientY);
    update({
      from: start.index,
      to,
      top: event.clientY - start.grabY,
      left: start.rect.left,
      width: start.rect.width,
      height: start.rect.height,
    });
  });

  const upListener = useRef(() => {
    const current = dragRef.current;
    finish();
    if (!current) return;
    swallowClick.current = true;
    // Nothing may follow the release (a release outside the list); do not keep swallowing.
    window.setTimeout(() => {
      swallowClick.current = false;
    }, 0);
    update(null);
    if (current.to !== current.from) onMoveRef.current(current.from, current.to);
  });

  useEffect(() => finish, [finish]);

  const onPointerDown = (index: number) => (event: PointerEvent<HTMLElement>) => {
    if (event.button !== 0 || count < 2) return;
    const rects = items.current.slice(0, count).map((el) => el?.getBoundingClientRect());
    const rect = rects[index];
    if (!rect || rects.some((r) => !r)) return;
    const slots = rects as DOMRect[];
    pending.current = {
      index,
      startX: event.clientX,
      startY: event.clientY,
      grabY: event.clientY - rect.top,
      centres: slots.map((r) => r.top + r.height / 2),
      slot: slots.length > 1 ? (slots[1] as DOMRect).top - (slots[0] as DOMRect).top : rect.height,
      rect,
    };
    window.addEventListener('pointermove', moveListener.current);
    window.addEventListener('pointerup', upListener.current);
    window.addEventListener('pointercancel', upListener.current);
  };

  /** Props for list item i. */
  const itemProps = (index: number) => {
    const shift = drag ? slotShift(index, drag.from, drag.to) : 0;
    const slot = pending.current?.slot ?? 0;
    const style: CSSProperties = drag
      ? { transform: `translateY(${shift * slot}px)`, transition: `transform ${SLIDE_MS}ms ease` }
      : {};
    return {
      ref: (el: HTMLElement | null) => {
        items.current[index] = el;
      },
      onPointerDown: onPointerDown(index),
      style,
      'data-dragging': drag?.from === index ? 'true' : undefined,
    };
  };

  /** True (once) when the click that follows a drag should not navigate. */
  const consumeDragClick = () => {
    if (!swallowClick.current) return false;
    swallowClick.current = false;
    return true;
  };

  return { drag, itemProps, consumeDragClick };
}

export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const out = [...list];
  const [item] = out.splice(from, 1);
  if (item !== undefined) out.splice(to, 0, item);
  return out;
}

/** The slot whose centre is nearest to y. */
export function nearestSlot(centres: readonly number[], y: number): number {
  let best = 0;
  centres.forEach((centre, i) => {
    if (Math.abs(centre - y) < Math.abs((centres[best] ?? Infinity) - y)) best = i;
  });
  return best;
}

/** How far item i moves (in slots) while the item at `from` is held over slot `to`. */
export function slotShift(i: number, from: number, to: number): number {
  if (i === from) return to - from;
  if (from < to && i > from && i <= to) return -1;
  if (to < from && i >= to && i < from) return 1;
  return 0;
}
