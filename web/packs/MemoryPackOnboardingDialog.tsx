// "Boost your AI memory": shown once after a new vault is prepared; tick packs and download them.
import { Loader2 } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { installPack } from './installedPacks';
import { MemoryPackList } from './MemoryPackList';
import { hasPackChatStart } from './packChatStart';
import { confirmReinstall, onboardingInstalledMessage } from './packMessages';
import { PackCatalogStatus, PackDialogFrame } from './PackViewParts';
import { useInstalledPacks, usePackCatalog } from './usePackViews';
import { chatInBuild } from '../shell/settings/buildSettings';
import './packs.css';

export interface MemoryPackOnboardingDialogProps {
  open: boolean;
  vaultRoot: string;
  onClose(): void;
  onInstalled(message: string): void;
  onStartPackInChat(packId: string): void;
}

/** The kit the dialog's text recommends, ticked when it opens unless the vault has it already. */
const RECOMMENDED_PACK_ID = 'brand-kit';

export function MemoryPackOnboardingDialog({ open, vaultRoot, onClose, onInstalled, onStartPackInChat }: MemoryPackOnboardingDialogProps) {
  const active = open && vaultRoot.trim() !== '';
  const catalog = usePackCatalog(active);
  const { installed, known, refresh } = useInstalledPacks(vaultRoot, active);
  const [order, setOrder] = useState<string[]>([]);
  const [installing, setInstalling] = useState(false);
  const [busyPackId, setBusyPackId] = useState<string | null>(null);

  const recommendationMade = useRef(false);
  useEffect(() => {
    if (!active) return;
    setOrder([]);
    recommendationMade.current = false;
  }, [active]);
  // Once the packs and the vault's installed ones are known, the recommended kit starts ticked.
  useEffect(() => {
    if (!active || recommendationMade.current || catalog.loading || !known) return;
    recommendationMade.current = true;
    const offered = catalog.packs.some((p) => p.id === RECOMMENDED_PACK_ID);
    if (offered && !Object.prototype.hasOwnProperty.call(installed, RECOMMENDED_PACK_ID)) setOrder((o) => (o.length === 0 ? [RECOMMENDED_PACK_ID] : o));
  }, [active, catalog.loading, catalog.packs, known, installed]);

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
    if (chatInBuild() && order.length === 1 && hasPackChatStart(order[0])) onStartPackInChat(order[0]);
  };

  const count = order.length;
  // Packs built into the program are installed, not downloaded; the words say which it is.
  const picked = count > 0 ? catalog.packs.filter((p) => order.includes(p.id)) : catalog.packs;
  const downloads = picked.some((p) => p.zipUrl);
  const verb = downloads ? 'Download' : 'Install';
  const chat = chatInBuild();
  return (
    <PackDialogFrame
      layer="layer-310"
      title={chat ? 'Boost your AI memory' : 'Start with ready-made notes'}
      intro={
        <>
          We recommend <strong>Brand kit</strong> to start.{' '}
          {chat
            ? `After ${downloads ? 'download' : 'install'}, Chat opens with a guided conversation—just press Send.`
            : 'Its notes go into your vault folder, ready to browse and search.'}
        </>
      }
      onClose={onClose}
      footer={
        <>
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
                <Loader2 size={14} className="spin" aria-hidden="true" /> {downloads ? 'Downloading…' : 'Installing…'}
              </>
            ) : count === 0 ? (
              `${verb} selected`
            ) : (
              `${verb} selected (${count})`
            )}
          </button>
        </>
      }
    >
      <PackCatalogStatus error={catalog.error} loading={catalog.loading} loadingText="Loading packs…">
        <MemoryPackList packs={catalog.packs} installed={installed} selected={new Set(order)} onToggle={toggle} busyPackId={busyPackId} disabled={installing} />
      </PackCatalogStatus>
    </PackDialogFrame>
  );
}
