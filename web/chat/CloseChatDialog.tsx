// The question asked before a chat that holds something is closed.
export interface CloseChatDialogProps {
  onDelete(): void;
  onCancel(): void;
}

export function CloseChatDialog({ onDelete, onCancel }: CloseChatDialogProps) {
  return (
    <div className="qv-overlay layer-305" role="dialog" aria-modal="true" aria-labelledby="qv-close-chat-title">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-hidden="true" tabIndex={-1} onClick={onCancel} />
      <div className="qv-modal qv-chat-dialog">
        <h2 id="qv-close-chat-title" className="qv-chat-dialog-title">
          Close this chat?
        </h2>
        <p className="qv-muted">
          Are you sure you want to delete this chat? It will be removed from your open tabs. Save it to the vault first if you want to keep a copy.
        </p>
        <div className="qv-chat-dialog-actions">
          <button type="button" className="qv-button qv-alert-danger" onClick={onDelete}>
            Delete chat without saving
          </button>
          <button type="button" className="qv-button qv-button-primary" onClick={onCancel}>
            Cancel — keep chatting
          </button>
        </div>
      </div>
    </div>
  );
}
