// Recently opened notes per vault, kept in web storage as one object from vault root to a list
// of {relativePath, at}, newest first. Other vaults' lists are left as they are.
import { readSetting, writeSetting } from '../../shell/settings/settingsStorage';
import { SETTING } from '../../shell/settings/settingKeys';
import { remapPath } from '../operations/vaultPaths';

export interface VaultRecent {
  relativePath: string;
  at: number;
}

export const MAX_VAULT_RECENTS = 24;

function readAll(): Record<string, unknown> {
  try {
    const raw = readSetting(SETTING.vaultRecents.key, SETTING.vaultRecents.earlierKeys);
    if (!raw) return {};
    const parsed: unknown = JSON.parse(raw);
    return parsed !== null && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, unknown>) : {};
  } catch {
    return {};
  }
}

function validItems(list: unknown): VaultRecent[] {
  if (!Array.isArray(list)) return [];
  return list.filter(
    (item): item is VaultRecent =>
      item !== null &&
      typeof item === 'object' &&
      typeof (item as VaultRecent).relativePath === 'string' &&
      (item as VaultRecent).relativePath !== '' &&
      typeof (item as VaultRecent).at === 'number',
  );
}

export function readVaultRecents(vaultRoot: string | null | undefined): VaultRecent[] {
  if (!vaultRoot || vaultRoot.trim() === '') return [];
  return validItems(readAll()[vaultRoot]);
}

function writeAll(all: Record<string, unknown>): void {
  try {
    writeSetting(SETTING.vaultRecents.key, JSON.stringify(all));
  } catch {
    // A full or missing web storage only costs the recent list.
  }
}

/** After a rename or move from `from` to `to`, the recent notes at or below it keep their place under the new path. */
export function moveVaultRecents(vaultRoot: string | null | undefined, from: string, to: string): void {
  if (!vaultRoot || vaultRoot.trim() === '' || from === '' || from === to) return;
  const all = readAll();
  const list = validItems(all[vaultRoot]);
  const moved = list.map((item) => ({ ...item, relativePath: remapPath(item.relativePath.replace(/\\/g, '/'), from, to) }));
  if (moved.every((item, i) => item.relativePath === list[i].relativePath)) return;
  const seen = new Set<string>();
  all[vaultRoot] = moved.filter((item) => !seen.has(item.relativePath) && seen.add(item.relativePath));
  writeAll(all);
}

export function addVaultRecent(vaultRoot: string | null | undefined, relativePath: string, now: number = Date.now()): void {
  if (!vaultRoot || vaultRoot.trim() === '' || relativePath === '') return;
  const path = relativePath.replace(/\\/g, '/');
  const all = readAll();
  const older = validItems(all[vaultRoot]).filter((item) => item.relativePath.replace(/\\/g, '/') !== path);
  all[vaultRoot] = [{ relativePath: path, at: now }, ...older].slice(0, MAX_VAULT_RECENTS);
  writeAll(all);
}
