/** Dialogs take the focus themselves on opening, so no control shows a focus ring at once. */
export function focusDialogItself(event: Event): void {
  event.preventDefault();
  (event.currentTarget as HTMLElement | null)?.focus();
}
