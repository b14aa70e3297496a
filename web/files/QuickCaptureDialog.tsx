// Placeholder quick-capture dialog: opens over the window and can only be closed until the
// Files workspace brings the real one.
export interface QuickCaptureDialogProps {
  open: boolean;
  vaultRoot: string | null;
  onClose(): void;
  onSaved(message: string): void;
}

export function QuickCaptureDialog({ open, onClose }: QuickCaptureDialogProps) {
  if (!open) return null;
  return (
    <div className="qv-overlay layer-318" role="dialog" aria-modal="true" aria-label="Quick capture">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Close quick capture" onClick={onClose} />
      <div className="qv-modal placeholder-modal">
        <p className="qv-muted">Quick capture is not available yet.</p>
        <button type="button" className="qv-button" onClick={onClose}>
          Close
        </button>
      </div>
    </div>
  );
}
