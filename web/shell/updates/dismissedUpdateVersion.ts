import { readSetting, writeSetting } from '../settings/settingsStorage';
import { SETTING } from '../settings/settingKeys';

const { key, earlierKeys } = SETTING.updateDismissedVersion;

export function readDismissedUpdateVersion(): string | null {
  const value = readSetting(key, earlierKeys)?.trim() ?? '';
  return value === '' ? null : value;
}

export function storeDismissedUpdateVersion(version: string): void {
  writeSetting(key, version.trim());
}

// Written as the empty text, never removed, so that no earlier key's value moves in again.
export function clearDismissedUpdateVersion(): void {
  writeSetting(key, '');
}
