import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';

export interface DialogFrameProps {
  title: ReactNode;
  testId: string;
  /** Escape, the overlay and closing controls all end here. */
  onClose: () => void;
  className?: string;
  children: ReactNode;
}

// The frame every small dialog shares: overlay, content box and the title header. The body
// (description, fields, footer) is the dialog's own.
export function DialogFrame({ title, testId, onClose, className = 'dialog dialog-narrow', children }: DialogFrameProps) {
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="dialog-overlay" />
        <Dialog.Content className={className} data-testid={testId}>
          <header className="dialog-header">
            <Dialog.Title className="dialog-title">{title}</Dialog.Title>
          </header>
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
