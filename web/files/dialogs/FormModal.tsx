// The Files workspace's form dialogs: the shared modal frame with a heading that labels it, a
// close button, the form's failure and its Cancel and Save buttons.
import type { ReactNode } from 'react';
import { X } from 'lucide-react';
import type { Layer } from '../../shell/dialogs/layers';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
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
  return (
    <ModalFrame layer={layer} panelClassName={`qv-form-dialog${wide ? ' qv-form-dialog-wide' : ''}`} labelledBy={titleId} onClose={onClose}>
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
    </ModalFrame>
  );
}
