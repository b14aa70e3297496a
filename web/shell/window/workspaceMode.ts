import { readSetting, writeSetting } from '../settings/settingsStorage';
import { SETTING } from '../settings/settingKeys';

export type WorkspaceMode = 'vault' | 'chat';

export function readWorkspaceMode(): WorkspaceMode {
  const { key, earlierKeys } = SETTING.workspaceMode;
  return readSetting(key, earlierKeys) === 'chat' ? 'chat' : 'vault';
}

export function writeWorkspaceMode(mode: WorkspaceMode): void {
  writeSetting(SETTING.workspaceMode.key, mode);
}

/** Chat needs a signed-in user; without one the Files workspace is shown. */
export function normalizeWorkspaceMode(mode: WorkspaceMode, signedIn: boolean): WorkspaceMode {
  return mode === 'chat' && !signedIn ? 'vault' : mode;
}
