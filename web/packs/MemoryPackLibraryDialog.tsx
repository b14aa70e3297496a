// "Start from a memory pack": the kits with a guided chat, opened from the chat workspace.
import { Loader2, Sparkles, X } from 'lucide-react';
import { MemoryPackList } from './MemoryPackList';
import { hasPackChatStart } from './packChatStart';
import { useInstalledPacks, useOnePackInstall, usePackCatalog } from './usePackViews';
import './packs.css';

export interface MemoryPackLibraryDialogProps {
  open: boolean;
  vaultRoot: string;
  onClose(): void;
  onToast(message: string): void;
  onStartPackInChat(packId: string): void;
}

export function MemoryPackLibraryDialog({ open, vaultRoot, onClose, onToast, onStartPackInChat }: MemoryPackLibraryDialogProps) {
  const catalog = usePackCatalog(open);
  const { installed, refresh } = useInstalledPacks(vaultRoot, open);
  const hasVault = vaultRoot.trim() !== '';
  const { busyPackId, installOne } = useOnePackInstall({
    vaultRoot,
    installed,
    refresh,
    setError: catalog.setError,
    onToast,
    noVaultToast: 'Choose your library folder in Settings first.',
  });
  if (!open) return null;
  const kits = catalog.packs.filter((p) => hasPackChatStart(p.id));
  return (
    <div className="qv-overlay layer-310" role="dialog" aria-modal="true" aria-label="Start from a memory pack">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Close" tabIndex={-1} onClick={onClose} />
      <div className="qv-modal qv-pack-dialog">
        <header className="qv-pack-dialog-header">
          <Sparkles size={20} aria-hidden="true" />
          <div>
            <h2>Start from a memory pack</h2>
            <p className="qv-muted">
              Install a pack, then <strong>Start in chat</strong> — we attach the guide and related notes and put a
              ready-made first message in the composer. Press Send when you are ready. All packs are free today.
            </p>
          </div>
          <button type="button" className="qv-button qv-icon-button" aria-label="Close memory packs" onClick={onClose}>
            <X size={16} aria-hidden="true" />
          </button>
        </header>
        <div className="qv-pack-dialog-body">
          {!hasVault ? <p className="qv-muted">Choose your library folder in Settings before installing memory packs.</p> : null}
          {catalog.error ? <p className="qv-alert qv-alert-danger" role="alert">{catalog.error}</p> : null}
          {catalog.loading ? (
            <p className="qv-muted">
              <Loader2 size={14} className="spin" aria-hidden="true" /> Loading packs…
            </p>
          ) : (
            <MemoryPackList
              packs={kits}
              installed={installed}
              busyPackId={busyPackId}
              disabled={busyPackId !== null || !hasVault}
              showInstallButtons
              onInstallOne={(entry) => void installOne(entry)}
              onStartInChat={
                hasVault
                  ? (entry) => {
                      onClose();
                      onStartPackInChat(entry.id);
                    }
                  : undefined
              }
            />
          )}
        </div>
        <footer className="qv-pack-dialog-footer">
          <button type="button" className="qv-button" onClick={onClose}>
            Close
          </button>
        </footer>
      </div>
    </div>
  );
}
