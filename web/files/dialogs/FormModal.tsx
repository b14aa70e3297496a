// The frame of the Files workspace's form dialogs: a dimmed backdrop and a close button that
// close it, Escape anywhere in the window closing it too, and a heading that labels it.
import { useEffect, type ReactNode } from 'react';
import { X } from 'lucide-react';
import type { Layer } from '../../shell/layers';
import './dialogs.css';

export interface FormModalProps {
  titleId: string;
  title: string;
  onClose(): void;
  children: ReactNode;
  wide?: boolean;
  /** The form's failure, shown as an alert above the fields. */
  error?: string | null;
  saveLabel: string;
  saving?: boolean;
  onSave(): void;
  /** null leaves the dialog with its one button. */
  cancelLabel?: string | null;
  danger?: boolean;
  layer: Layer;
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

export function FormModal({
  titleId,
  title,
  onClose,
  children,
  wide,
  error,
  saveLabel,
  saving = false,
  onSave,
  cancelLabel = 'Cancel',
  danger,
  layer,
}: FormModalProps) {
  useEscapeToClose(onClose);
  return (
    <div className={`qv-overlay ${layer}`} role="dialog" aria-modal="true" aria-labelledby={titleId}>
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
        <div className="qv-form-dialog-body">
          {error ? (
            <p className="qv-form-error" role="alert">
              {error}
            </p>
          ) : null}
          {children}
        </div>
        <footer className="qv-form-dialog-footer">
          {cancelLabel !== null ? (
            <button type="button" className="qv-button" onClick={onClose}>
              {cancelLabel}
            </button>
          ) : null}
          <button type="button" className={`qv-button ${danger ? 'qv-button-danger' : 'qv-button-primary'}`} disabled={saving} onClick={onSave}>
            {saving ? 'Saving…' : saveLabel}
          </button>
        </footer>
      </div>
    </div>
  );
}
