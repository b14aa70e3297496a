// The two notices of the note intake: why a body cannot be saved (or needs a yes), and why a PDF
// could not be imported. Both are modal, close on Escape and on the backdrop.
import type { Layer } from '../../shell/dialogs/layers';
import type { ReactNode } from 'react';
import { ModalFrame } from '../../shell/dialogs/ModalFrame';
import { FileWarning, X } from 'lucide-react';
import '../files.css';

interface NoticeDialogProps {
  titleId: string;
  title: string;
  subtitle: string;
  message: string;
  onClose(): void;
  footer: ReactNode;
  layer: Layer;
}

function NoticeDialog({ titleId, title, subtitle, message, onClose, footer, layer }: NoticeDialogProps) {
  return (
    <ModalFrame layer={layer} panelClassName="qv-notice-dialog" labelledBy={titleId} errorBox onClose={onClose}>
      <header className="qv-notice-header">
        <FileWarning className="qv-notice-icon" size={20} aria-hidden="true" />
        <div className="qv-notice-heading">
          <h2 id={titleId} className="qv-notice-title">
            {title}
          </h2>
          <p className="qv-muted qv-notice-subtitle">{subtitle}</p>
        </div>
        <button type="button" className="qv-button qv-button-ghost icon-button" aria-label="Close" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <p className="qv-notice-message">{message}</p>
      <footer className="qv-notice-footer">{footer}</footer>
    </ModalFrame>
  );
}

export interface VaultIntakeDialogProps {
  open: boolean;
  mode: 'alert' | 'confirm';
  message: string;
  onClose(): void;
  onConfirm(): void;
}

export function VaultIntakeDialog({ open, mode, message, onClose, onConfirm }: VaultIntakeDialogProps) {
  if (!open || message.trim() === '') return null;
  const confirm = mode === 'confirm';
  return (
    <NoticeDialog
      // Above every dialog that asks it (quick capture is the highest), not on its own lower layer.
      layer="layer-320"
      titleId="vault-intake-notice-title"
      title={confirm ? 'Large note' : "Can't save this note"}
      subtitle="Quillstack stores Markdown notes for search and chat."
      message={message}
      onClose={onClose}
      footer={
        confirm ? (
          <>
            <button type="button" className="qv-button" onClick={onClose}>
              Cancel
            </button>
            <button type="button" className="qv-button qv-button-primary" onClick={onConfirm}>
              Save anyway
            </button>
          </>
        ) : (
          <button type="button" className="qv-button qv-button-primary" onClick={onClose}>
            OK
          </button>
        )
      }
    />
  );
}

export interface PdfImportErrorDialogProps {
  open: boolean;
  message: string;
  onClose(): void;
}

export function PdfImportErrorDialog({ open, message, onClose }: PdfImportErrorDialogProps) {
  if (!open || message.trim() === '') return null;
  return (
    <NoticeDialog
      layer="layer-310"
      titleId="pdf-import-error-title"
      title="Couldn't import PDF"
      subtitle="Import limits keep vault search and chat usable."
      message={message}
      onClose={onClose}
      footer={
        <button type="button" className="qv-button qv-button-primary" onClick={onClose}>
          OK
        </button>
      }
    />
  );
}
