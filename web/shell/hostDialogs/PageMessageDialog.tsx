// A question or message of the loopback host shown in its page, as the desktop window shows
// it natively: the title, the text and the buttons asked for. Escape and the backdrop close it
// without a button, which the host answers as the refusing one.
import { useRef } from 'react';
import { CircleAlert, Info, TriangleAlert } from 'lucide-react';
import { ModalFrame } from '../dialogs/ModalFrame';
import type { MessageShown } from './hostDialogs';

export interface PageMessageDialogProps {
  shown: MessageShown;
  onAnswer(label: string | null): void;
}

const ICONS = { info: Info, warning: TriangleAlert, error: CircleAlert };

export function PageMessageDialog({ shown, onAnswer }: PageMessageDialogProps) {
  const refusing = useRef<HTMLButtonElement>(null);
  const Icon = ICONS[shown.kind] ?? Info;
  return (
    <ModalFrame
      layer="layer-327"
      className="page-dialog-overlay"
      panelClassName="page-dialog"
      labelledBy="page-dialog-title"
      describedBy="page-dialog-text"
      initialFocus={refusing}
      errorBox
      onClose={() => onAnswer(null)}
    >
      <h2 id="page-dialog-title" className="page-dialog-title">
        <Icon className={`button-icon page-dialog-icon-${shown.kind}`} aria-hidden="true" />
        {shown.title || 'Quillstack'}
      </h2>
      <p id="page-dialog-text" className="page-dialog-text">
        {shown.message}
      </p>
      <div className="page-dialog-buttons">
        {shown.buttons.map((label, i) => (
          <button
            key={label}
            ref={i === shown.buttons.length - 1 ? refusing : undefined}
            type="button"
            className={i === 0 && shown.buttons.length > 1 ? 'qv-button qv-button-primary' : 'qv-button'}
            onClick={() => onAnswer(label)}
          >
            {label}
          </button>
        ))}
      </div>
    </ModalFrame>
  );
}
