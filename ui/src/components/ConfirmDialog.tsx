import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { focusDialogItself } from './dialogFocus';

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: ReactNode;
  confirmLabel: string;
  cancelLabel: string;
  icon?: string;
  danger?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
  testId?: string;
}

// A question with a confirm and a cancel button; Escape and the overlay cancel.
export function ConfirmDialog(props: ConfirmDialogProps) {
  return (
    <Dialog.Root open={props.open} onOpenChange={(open) => !open && props.onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className="dialog dialog-narrow" data-testid={props.testId ?? 'confirm-dialog'} onOpenAutoFocus={focusDialogItself}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">
              {props.icon && <i className={`bi ${props.icon}`} aria-hidden="true" />} {props.title}
            </Dialog.Title>
          </header>
          <Dialog.Description className="dialog-text">{props.message}</Dialog.Description>
          <footer className="dialog-footer dialog-actions">
            <button type="button" className="button button-ghost" data-testid="confirm-cancel" onClick={props.onCancel}>
              {props.cancelLabel}
            </button>
            <button type="button" className={`button${props.danger ? ' button-danger' : ''}`} data-testid="confirm-ok" onClick={props.onConfirm}>
              {props.confirmLabel}
            </button>
          </footer>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
