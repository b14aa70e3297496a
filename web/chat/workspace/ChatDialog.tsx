// The chat's modal dialogs: the shared modal frame with a titled panel; Escape and the backdrop dismiss.
import type { ReactNode } from 'react';
import type { Layer } from '../../shell/dialogs/layers';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';

export interface ChatDialogProps {
  titleId: string;
  title: string;
  onDismiss(): void;
  headExtra?: ReactNode;
  /** A class of the panel's own, for dialogs that need more room than the default width. */
  className?: string;
  layer: Layer;
  children: ReactNode;
}

export function ChatDialog({ titleId, title, onDismiss, headExtra, className, layer, children }: ChatDialogProps) {
  return (
    <ModalFrame layer={layer} panelClassName={className ? `qv-chat-dialog ${className}` : 'qv-chat-dialog'} labelledBy={titleId} onClose={onDismiss}>
      <div className="qv-chat-dialog-head">
        <h2 id={titleId} className="qv-chat-dialog-title">
          {title}
        </h2>
        {headExtra}
      </div>
      {children}
    </ModalFrame>
  );
}
