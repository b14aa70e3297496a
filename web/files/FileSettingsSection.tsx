// Placeholder File Settings view with the frame's props.
import { SettingsSectionHeader } from '../shell/settings/SettingsSectionHeader';
import type { SearchSettingControls } from './types';

export interface FileSettingsSectionProps extends SearchSettingControls {
  libraryFolderPath: string | null;
  vaultPickError: string | null;
  onBulkImportMarkdownFromFolder(): void;
  onToast(message: string): void;
}

export function FileSettingsSection(_props: FileSettingsSectionProps) {
  return (
    <div>
      <SettingsSectionHeader title="File Settings">
        Your Markdown library path, bulk import, Quick Capture shortcut, and semantic search tuning.
      </SettingsSectionHeader>
      <p className="qv-muted">File settings are not available yet.</p>
    </div>
  );
}
