// The "Memory packs" block of Chat Settings: every catalogue pack with Install / Re-install and
// Start in chat.
import type { ShowToast } from '../shell/toastTone';
import { chatInBuild } from '../shell/settings/buildSettings';
import { MemoryPackList } from './MemoryPackList';
import { PackCatalogStatus } from './PackViewParts';
import { useInstalledPacks, useOnePackInstall, usePackCatalog } from './usePackViews';
import './packs.css';

export interface MemoryPacksSettingsSectionProps {
  vaultRoot: string;
  onToast: ShowToast;
  onInstalled(): void;
  onStartPackInChat(packId: string): void;
}

export function MemoryPacksSettingsSection({ vaultRoot, onToast, onInstalled, onStartPackInChat }: MemoryPacksSettingsSectionProps) {
  const catalog = usePackCatalog(true);
  // A build without chat offers no way into it: the packs' notes are what it gives.
  const chat = chatInBuild();
  const { installed, refresh } = useInstalledPacks(vaultRoot, true);
  const { busyPackId, installOne } = useOnePackInstall({
    vaultRoot,
    installed,
    refresh,
    setError: catalog.setError,
    onToast,
    noVaultToast: 'Choose your library folder first.',
    onInstalled,
  });
  if (vaultRoot.trim() === '') return <p className="qv-muted">Choose your library folder during setup first to install memory packs.</p>;
  return (
    <div className="qv-pack-section">
      {chat ? (
        <p className="qv-muted">
          Install a pack to add its notes to your library. A pack with a guided chat also offers <strong>Start in chat</strong> — we open Chat with the guide
          attached and a ready-made first message. Press Send to begin. All packs are free.
        </p>
      ) : (
        <p className="qv-muted">Install a pack to add its ready-made notes to your vault, ready to browse and search. All packs are free.</p>
      )}
      <PackCatalogStatus error={catalog.error} loading={catalog.loading} loadingText="Loading catalog…">
        <MemoryPackList
          packs={catalog.packs}
          installed={installed}
          busyPackId={busyPackId}
          disabled={busyPackId !== null}
          showInstallButtons
          onInstallOne={(entry) => void installOne(entry)}
          onStartInChat={chat ? (entry) => onStartPackInChat(entry.id) : undefined}
        />
      </PackCatalogStatus>
    </div>
  );
}
