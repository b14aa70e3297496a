// Placeholder memory-packs block with the props the Settings dialog passes.
export interface MemoryPacksSettingsSectionProps {
  vaultRoot: string;
  onToast(message: string): void;
  onInstalled(): void;
  onStartPackInChat(packId: string): void;
}

export function MemoryPacksSettingsSection({ vaultRoot }: MemoryPacksSettingsSectionProps) {
  if (vaultRoot === '') return <p className="qv-muted">Choose your library folder during setup first to install memory packs.</p>;
  return <p className="qv-muted">Memory packs are not available yet.</p>;
}
