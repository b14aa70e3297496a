// Placeholder memory-pack onboarding dialog with the props the frame passes.
export interface MemoryPackOnboardingDialogProps {
  open: boolean;
  vaultRoot: string;
  onClose(): void;
  onInstalled(message: string): void;
  onStartPackInChat(packId: string): void;
}

export function MemoryPackOnboardingDialog({ open, onClose }: MemoryPackOnboardingDialogProps) {
  if (!open) return null;
  return (
    <div className="qv-overlay layer-310" role="dialog" aria-modal="true" aria-label="Memory packs">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Skip for now" onClick={onClose} />
      <div className="qv-modal placeholder-modal">
        <p className="qv-muted">Memory packs are not available yet.</p>
        <button type="button" className="qv-button" onClick={onClose}>
          Skip for now
        </button>
      </div>
    </div>
  );
}
