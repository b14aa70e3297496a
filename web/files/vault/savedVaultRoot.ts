// The vault root kept in web storage between sessions, with the keys earlier versions kept it under.
import { readSetting, writeSetting } from '../../shell/settings/settingsStorage';
import { SETTING } from '../../shell/settings/settingKeys';

const ROOT = SETTING.saveFolderRoot;

export function readSavedVaultRoot(): string | null {
  return readSetting(ROOT.key, ROOT.earlierKeys);
}

export function saveVaultRoot(root: string): void {
  writeSetting(ROOT.key, root);
}

export function forgetSavedVaultRoot(): void {
  writeSetting(ROOT.key, '');
  for (const key of ROOT.earlierKeys) localStorage.removeItem(key);
}
