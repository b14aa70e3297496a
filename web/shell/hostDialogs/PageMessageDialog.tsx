// A question or message of the loopback host shown in its page, as the desktop window shows
// it natively: the title, the text and the buttons asked for. Escape and the backdrop close it
// without a button, which the host answers as the refusing one.
import { useRef, type KeyboardEvent } from 'react';
import { CircleAlert, Info, TriangleAlert } from 'lucide-react';
import { useModalFocus } from '../useModalFocus';
import type { MessageShown } from './hostDialogs';

export interface PageMessageDialogProps {
  shown: MessageShown;
  onAnswer(label: string | null): void;
}

const ICONS = { info: Info, warning: TriangleAlert, error: CircleAlert };

export function PageMessageDialog({ shown, onAnswer }: PageMessageDialogProps) {
  const panel = useRef<HTMLDivElement>(null);
  const refusing = useRef<HTMLButtonElement>(null);
  useModalFocus(panel, true, refusing);
  const Icon = ICONS[shown.kind] ?? Info;
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    onAnswer(null);
  };
  return (
    <div className="qv-overlay layer-327 page-dialog-overlay" onKeyDown={onKeyDown}>
      <button
        type="button"
        className="qv-modal-backdrop overlay-backdrop"
        aria-hidden="true"
        tabIndex={-1}
        onClick={() => onAnswer(null)}
      />
      <div
        ref={panel}
        className="qv-modal page-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="page-dialog-title"
        aria-describedby="page-dialog-text"
        tabIndex={-1}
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
      </div>
    </div>
  );
}
