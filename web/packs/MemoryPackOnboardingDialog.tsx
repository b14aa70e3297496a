// "Boost your AI memory": shown once after a new vault is prepared; tick packs and download them.
import { Loader2, Sparkles } from 'lucide-react';
import { useEffect, useState } from 'react';
import { installPack } from './installedPacks';
import { MemoryPackList } from './MemoryPackList';
import { hasPackChatStart } from './packChatStart';
import { confirmReinstall, onboardingInstalledMessage } from './packMessages';
import { useInstalledPacks, usePackCatalog } from './usePackViews';
import './packs.css';

export interface MemoryPackOnboardingDialogProps {
  open: boolean;
  vaultRoot: string;
  onClose(): void;
  onInstalled(message: string): void;
  onStartPackInChat(packId: string): void;
}

export function MemoryPackOnboardingDialog({ open, vaultRoot, onClose, onInstalled, onStartPackInChat }: MemoryPackOnboardingDialogProps) {
  const active = open && vaultRoot.trim() !== '';
  const catalog = usePackCatalog(active);
  const { installed, refresh } = useInstalledPacks(vaultRoot, active);
  const [order, setOrder] = useState<string[]>([]);
  const [installing, setInstalling] = useState(false);
  const [busyPackId, setBusyPackId] = useState<string | null>(null);

  useEffect(() => {
    if (active) setOrder([]);
  }, [active]);

  if (!open) return null;

  const toggle = (id: string) => setOrder((o) => (o.includes(id) ? o.filter((x) => x !== id) : [...o, id]));

  const downloadSelected = async () => {
    if (vaultRoot.trim() === '' || order.length === 0) {
      onClose();
      return;
    }
    setInstalling(true);
    catalog.setError(null);
    let total = 0;
    try {
      for (const id of order) {
        const entry = catalog.packs.find((p) => p.id === id);
        if (!entry) continue;
        const wasInstalled = Object.prototype.hasOwnProperty.call(installed, id);
        if (wasInstalled && !(await confirmReinstall(entry.label))) continue;
        setBusyPackId(id);
        const result = await installPack(vaultRoot, entry, { force: wasInstalled });
        total += result.filesAdded.length;
      }
    } catch (e) {
      catalog.setError(e instanceof Error ? e.message : String(e));
      setBusyPackId(null);
      setInstalling(false);
      return;
    }
    setBusyPackId(null);
    setInstalling(false);
    await refresh();
    onInstalled(onboardingInstalledMessage(total));
    onClose();
    if (order.length === 1 && hasPackChatStart(order[0])) onStartPackInChat(order[0]);
  };

  const count = order.length;
  return (
    <div className="qv-overlay layer-310" role="dialog" aria-modal="true" aria-label="Boost your AI memory">
      <button type="button" className="qv-modal-backdrop overlay-backdrop" aria-label="Close" tabIndex={-1} onClick={onClose} />
      <div className="qv-modal qv-pack-dialog">
        <header className="qv-pack-dialog-header">
          <Sparkles size={20} aria-hidden="true" />
          <div>
            <h2>Boost your AI memory</h2>
            <p className="qv-muted">
              We recommend <strong>Brand kit</strong> to start. After download, Chat opens with a guided conversation—just
              press Send.
            </p>
          </div>
        </header>
        <div className="qv-pack-dialog-body">
          {catalog.error ? <p className="qv-alert qv-alert-danger" role="alert">{catalog.error}</p> : null}
          {catalog.loading ? (
            <p className="qv-muted">
              <Loader2 size={14} className="spin" aria-hidden="true" /> Loading packs…
            </p>
          ) : (
            <MemoryPackList
              packs={catalog.packs}
              installed={installed}
              selected={new Set(order)}
              onToggle={toggle}
              busyPackId={busyPackId}
              disabled={installing}
            />
          )}
        </div>
        <footer className="qv-pack-dialog-footer">
          <button type="button" className="qv-button" disabled={installing} onClick={onClose}>
            Skip for now
          </button>
          <button
            type="button"
            className="qv-button qv-button-primary"
            disabled={installing || catalog.loading || count === 0}
            onClick={() => void downloadSelected()}
          >
            {installing ? (
              <>
                <Loader2 size={14} className="spin" aria-hidden="true" /> Downloading…
              </>
            ) : count === 0 ? (
              'Download selected'
            ) : (
              `Download selected (${count})`
            )}
          </button>
        </footer>
      </div>
    </div>
  );
}
