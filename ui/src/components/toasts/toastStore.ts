// Toast notifications: a page-wide list that any code can add to with showToastMessage.
import { createStore } from 'zustand/vanilla';

export type ToastType = 'success' | 'danger' | 'warning' | 'info';

export interface ToastOptions {
  /** Milliseconds until the toast expires (default 5000). */
  duration?: number;
  actionLabel?: string;
  onAction?: () => void;
  onExpire?: () => void;
  onDismiss?: () => void;
}

export interface Toast {
  id: string;
  message: string;
  type: ToastType;
  actionLabel?: string;
  onAction?: () => void;
  onDismiss?: () => void;
}

export const DEFAULT_TOAST_MS = 5000;

const KNOWN: readonly ToastType[] = ['success', 'danger', 'warning', 'info'];

/** "error" is shown as danger; anything unknown as info. */
export function toastType(type: string | undefined): ToastType {
  if (type === 'error') return 'danger';
  return KNOWN.includes(type as ToastType) ? (type as ToastType) : 'info';
}

export interface ToastDeps {
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (timer: unknown) => void;
}

export function createToasts(deps: ToastDeps = {}) {
  const setTimer = deps.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer = deps.clearTimer ?? ((timer) => clearTimeout(timer as ReturnType<typeof setTimeout>));
  const store = createStore<{ toasts: Toast[] }>(() => ({ toasts: [] }));
  const timers = new Map<string, unknown>();
  let counter = 0;

  function remove(id: string): void {
    const timer = timers.get(id);
    if (timer !== undefined) clearTimer(timer);
    timers.delete(id);
    store.setState({ toasts: store.getState().toasts.filter((toast) => toast.id !== id) });
  }

  function showToastMessage(message: string, type?: string, options: ToastOptions = {}): string {
    counter += 1;
    const id = `toast-${Date.now().toString(36)}-${counter}`;
    const toast: Toast = { id, message, type: toastType(type) };
    if (options.actionLabel) toast.actionLabel = options.actionLabel;
    if (options.onAction) toast.onAction = options.onAction;
    if (options.onDismiss) toast.onDismiss = options.onDismiss;
    store.setState({ toasts: [...store.getState().toasts, toast] });
    timers.set(
      id,
      setTimer(() => {
        timers.delete(id);
        try {
          options.onExpire?.();
        } catch {
          // the toast goes either way
        }
        remove(id);
      }, options.duration ?? DEFAULT_TOAST_MS),
    );
    return id;
  }

  /** The close button: the toast's own dismiss handler first, then it goes. */
  function closeToast(id: string): void {
    const toast = store.getState().toasts.find((entry) => entry.id === id);
    try {
      toast?.onDismiss?.();
    } catch (error) {
      console.error('[Toast] dismiss handler failed:', error);
    }
    remove(id);
  }

  return { store, showToastMessage, closeToast, removeToast: remove };
}

export const toasts = createToasts();
export const { showToastMessage, closeToast } = toasts;
