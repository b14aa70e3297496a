// The frame of the chat's modal dialogs: a backdrop that dismisses, a titled panel.
import type { ReactNode } from 'react';
import type { Layer } from '../shell/layers';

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
    <div className={`qv-overlay ${layer}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-hidden="true" tabIndex={-1} onClick={onDismiss} />
      <div className={className ? `qv-modal qv-chat-dialog ${className}` : 'qv-modal qv-chat-dialog'}>
        <div className="qv-chat-dialog-head">
          <h2 id={titleId} className="qv-chat-dialog-title">
            {title}
          </h2>
          {headExtra}
        </div>
        {children}
      </div>
    </div>
  );
}
