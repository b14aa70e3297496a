// Which pack versions each vault holds, kept in web storage; whether a pack is installed at all
// is always read from the vault's disk.
import { callCommand, type CommandCaller } from '../shell/callCommand';
import { SETTING } from '../shell/settings/settingKeys';
import { readSetting, writeSetting } from '../shell/settings/settingsStorage';
import type { PackCatalogEntry } from './packCatalog';
import type { MemoryPackInstallResult } from '../shell/commands';

export type VaultPackVersions = Record<string, string>;
export interface InstalledPacksRecord {
  byVault: Record<string, VaultPackVersions>;
}

export type { MemoryPackInstallResult };
type Invoke = CommandCaller;

const isPlainObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

export function normalizeInstalledVaultKey(vaultRoot: string): string {
  return vaultRoot.trim().replace(/\\/g, '/').replace(/\/+$/, '');
}

/**
 * A `byVault` that is no plain object, or a vault map that is none, reads as empty: stored that
 * way it would make every later write of the record throw or vanish.
 */
export function readInstalledPacks(): InstalledPacksRecord {
  const text = readSetting(SETTING.memoryPacksInstalled.key, SETTING.memoryPacksInstalled.earlierKeys);
  if (!text) return { byVault: {} };
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { byVault: {} };
  }
  if (!isPlainObject(parsed) || !isPlainObject(parsed.byVault)) return { byVault: {} };
  const byVault: Record<string, VaultPackVersions> = {};
  for (const [vault, map] of Object.entries(parsed.byVault)) if (isPlainObject(map)) byVault[vault] = map as VaultPackVersions;
  return { byVault };
}

export function writeInstalledPacks(record: InstalledPacksRecord): void {
  writeSetting(SETTING.memoryPacksInstalled.key, JSON.stringify(record));
}

export function setVaultInstalledPacks(vaultRoot: string, map: VaultPackVersions): void {
  const record = readInstalledPacks();
  record.byVault[normalizeInstalledVaultKey(vaultRoot)] = map;
  writeInstalledPacks(record);
}

export function recordInstalledPackVersion(vaultRoot: string, packId: string, version: string): void {
  const record = readInstalledPacks();
  const key = normalizeInstalledVaultKey(vaultRoot);
  record.byVault[key] = { ...(record.byVault[key] ?? {}), [packId]: version };
  writeInstalledPacks(record);
}

export async function refreshInstalledPacks(vaultRoot: string, call: Invoke = callCommand): Promise<VaultPackVersions> {
  let ids: string[] = [];
  try {
    ids = (await call('list_memory_pack_ids_on_disk', { vaultRoot })) as string[];
  } catch {
    ids = [];
  }
  const stored = readInstalledPacks().byVault[normalizeInstalledVaultKey(vaultRoot)] ?? {};
  const map: VaultPackVersions = {};
  for (const id of ids) {
    const version = stored[id];
    map[id] = typeof version === 'string' && version !== '' ? version : '1.0.0';
  }
  setVaultInstalledPacks(vaultRoot, map);
  return map;
}

export async function installPack(
  vaultRoot: string,
  entry: PackCatalogEntry,
  { force = false }: { force?: boolean } = {},
  call: Invoke = callCommand,
): Promise<MemoryPackInstallResult> {
  const zipUrl = (entry.zipUrl ?? '').trim();
  let result: MemoryPackInstallResult;
  if (zipUrl !== '') {
    // The address goes on unchanged: the back end's HTTPS rule is the one check.
    result = (await call('download_and_install_memory_pack', {
      vaultRoot,
      packId: entry.id,
      zipUrl,
      forceReinstall: force,
    })) as MemoryPackInstallResult;
  } else if (entry.embedded) {
    result = (await call('install_embedded_memory_pack', {
      vaultRoot,
      packId: entry.id,
      forceReinstall: force,
    })) as MemoryPackInstallResult;
  } else {
    throw new Error(`Pack "${entry.label}" is not available to install yet.`);
  }
  recordInstalledPackVersion(vaultRoot, entry.id, entry.version);
  return result;
}
