// The frame of the Files workspace's form dialogs: a dimmed backdrop and a close button that
// close it, Escape anywhere in the window closing it too, and a heading that labels it.
import { useEffect, type ReactNode } from 'react';
import { X } from 'lucide-react';
import './dialogs.css';

export interface FormModalProps {
  titleId: string;
  title: string;
  onClose(): void;
  children: ReactNode;
  footer: ReactNode;
  wide?: boolean;
}

export function useEscapeToClose(onClose: () => void, active = true) {
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose, active]);
}

export function FormModal({ titleId, title, onClose, children, footer, wide }: FormModalProps) {
  useEscapeToClose(onClose);
  return (
    <div className="qv-overlay layer-327" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-hidden="true" tabIndex={-1} onClick={onClose} />
      <div className={`qv-modal qv-form-dialog${wide ? ' qv-form-dialog-wide' : ''}`}>
        <header className="qv-form-dialog-header">
          <h2 id={titleId} className="qv-form-dialog-title">
            {title}
          </h2>
          <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close" onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        <div className="qv-form-dialog-body">{children}</div>
        <footer className="qv-form-dialog-footer">{footer}</footer>
      </div>
    </div>
  );
}
