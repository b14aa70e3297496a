import { Folder, MessageSquare } from 'lucide-react';
import type { WorkspaceMode } from '../window/workspaceMode';

export interface WorkspaceSwitchProps {
  workspaceMode: WorkspaceMode;
  authSignedIn: boolean;
  onWorkspaceModeChange(mode: WorkspaceMode): void;
  onOpenAccountSettings(): void;
}

export function WorkspaceSwitch({ workspaceMode, authSignedIn, onWorkspaceModeChange, onOpenAccountSettings }: WorkspaceSwitchProps) {
  return (
    <div className="qv-workspace-switch" role="group" aria-label="Workspace">
      <button
        type="button"
        className="qv-workspace-switch-segment"
        aria-pressed={workspaceMode === 'vault'}
        aria-label="Files workspace — browse and edit vault notes"
        title="Files — vault browser and editor"
        onClick={() => onWorkspaceModeChange('vault')}
      >
        <Folder className="qv-workspace-switch-icon" aria-hidden="true" />
        Files
      </button>
      <button
        type="button"
        className="qv-workspace-switch-segment"
        aria-pressed={workspaceMode === 'chat'}
        aria-label={authSignedIn ? 'Chat workspace — AI assistant' : 'Chat workspace — sign in required'}
        title={authSignedIn ? 'Chat — AI assistant' : 'Sign in to use chat (files work without signing in)'}
        onClick={() => (authSignedIn ? onWorkspaceModeChange('chat') : onOpenAccountSettings())}
      >
        <MessageSquare className="qv-workspace-switch-icon" aria-hidden="true" />
        Chat
      </button>
    </div>
  );
}
