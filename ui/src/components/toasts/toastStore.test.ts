import { describe, expect, it, vi } from 'vitest';
import { createToasts, toastType } from './toastStore';

function harness() {
  const timers: { ms: number; run: () => void; cleared: boolean }[] = [];
  const toasts = createToasts({
    setTimer: (run, ms) => {
      const timer = { ms, run, cleared: false };
      timers.push(timer);
      return timer;
    },
    clearTimer: (timer) => {
      (timer as { cleared: boolean }).cleared = true;
    },
  });
  return { ...toasts, timers, list: () => toasts.store.getState().toasts };
}

describe('toasts', () => {
  it.each([
    [undefined, 'info'],
    ['success', 'success'],
    ['error', 'danger'],
    ['danger', 'danger'],
    ['warning', 'warning'],
    ['info', 'info'],
    ['fatal', 'info'],
  ])('type %s shows as %s', (given, shown) => {
    expect(toastType(given)).toBe(shown);
  });

  it('stack with unique ids and expire after their duration, running onExpire', () => {
    const { showToastMessage, timers, list } = harness();
    const onExpire = vi.fn(() => {
      throw new Error('ignored');
    });
    const first = showToastMessage('Saved', 'success');
    const second = showToastMessage('Removed', 'warning', { duration: 10000, onExpire, actionLabel: 'Undo', onAction: () => 1 });
    expect(first).not.toBe(second);
    expect(list().map((t) => [t.message, t.type, t.actionLabel])).toEqual([
      ['Saved', 'success', undefined],
      ['Removed', 'warning', 'Undo'],
    ]);
    expect(timers.map((t) => t.ms)).toEqual([5000, 10000]);
    timers[1]?.run();
    expect(onExpire).toHaveBeenCalledOnce();
    expect(list().map((t) => t.id)).toEqual([first]);
  });

  it('the close button runs onDismiss, removes the toast and cancels its expiry', () => {
    const { showToastMessage, closeToast, timers, list } = harness();
    const onDismiss = vi.fn();
    const onExpire = vi.fn();
    const id = showToastMessage('Deleted', 'info', { onDismiss, onExpire });
    closeToast(id);
    expect(onDismiss).toHaveBeenCalledOnce();
    expect(list()).toEqual([]);
    expect(timers[0]?.cleared).toBe(true);
    expect(onExpire).not.toHaveBeenCalled();
  });
});
