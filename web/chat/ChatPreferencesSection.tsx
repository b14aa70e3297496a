// Placeholder chat preferences block with the props the Settings dialog passes.
export interface ChatPreferencesSectionProps {
  onToast?: (message: string) => void;
  showAdvancedSettings: boolean;
}

export function ChatPreferencesSection({ showAdvancedSettings }: ChatPreferencesSectionProps) {
  if (!showAdvancedSettings) return null;
  return <p className="qv-muted">Chat preferences are not available yet.</p>;
}
