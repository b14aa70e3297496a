// Placeholder vault-save automation panel with the props the Settings dialog passes.
export interface AutomationSettingsPanelProps {
  vaultRoot: string;
  onToast(message: string): void;
  onPrefsChanged(): Promise<void>;
}

export function AutomationSettingsPanel(_props: AutomationSettingsPanelProps) {
  return <p className="qv-muted">Vault save automation is not available yet.</p>;
}
