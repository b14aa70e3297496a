// What every pack view holds: its catalogue, the vault's installed map, its error line and the
// pack being installed, and one-pack installs with their re-install question and outcome toast.
import type { ShowToast } from '../shell/toastTone';
import { useCallback, useEffect, useRef, useState } from 'react';
import { installPack, refreshInstalledPacks, type VaultPackVersions } from './installedPacks';
import { loadPackCatalog, type PackCatalogEntry } from './packCatalog';
import { confirmReinstall, installFailureMessage, installOutcomeMessage } from './packMessages';

const messageOf = (e: unknown) => (e instanceof Error ? e.message : String(e));

export function usePackCatalog(active: boolean) {
  const [packs, setPacks] = useState<PackCatalogEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    if (!active) return;
    let live = true;
    setLoading(true);
    setError(null);
    loadPackCatalog()
      .then((c) => live && setPacks(c.packs))
      .catch((e: unknown) => live && setError(messageOf(e)))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [active]);
  return { packs, loading, error, setError };
}

export function useInstalledPacks(vaultRoot: string, active: boolean) {
  const [installed, setInstalled] = useState<VaultPackVersions>({});
  // Whether `installed` has been read for this opening, so a view can tell "none" from "not yet".
  const [known, setKnown] = useState(false);
  const refresh = useCallback(async () => {
    if (vaultRoot.trim() === '') {
      setInstalled({});
      setKnown(true);
      return {};
    }
    const map = await refreshInstalledPacks(vaultRoot);
    setInstalled(map);
    setKnown(true);
    return map;
  }, [vaultRoot]);
  useEffect(() => {
    if (!active) {
      setKnown(false);
      return;
    }
    void refresh().catch(() => setKnown(true));
  }, [active, refresh]);
  return { installed, known, refresh };
}

export function useOnePackInstall(options: {
  vaultRoot: string;
  installed: VaultPackVersions;
  refresh(): Promise<unknown>;
  setError(message: string | null): void;
  onToast: ShowToast;
  noVaultToast: string;
  onInstalled?(): void;
}) {
  const [busyPackId, setBusyPackId] = useState<string | null>(null);
  const latest = useRef(options);
  latest.current = options;
  const installOne = useCallback(async (entry: PackCatalogEntry) => {
    const o = latest.current;
    if (o.vaultRoot.trim() === '') {
      o.onToast(o.noVaultToast, 'error');
      return;
    }
    const wasInstalled = Object.prototype.hasOwnProperty.call(o.installed, entry.id);
    if (wasInstalled && !(await confirmReinstall(entry.label))) return;
    setBusyPackId(entry.id);
    o.setError(null);
    try {
      const result = await installPack(o.vaultRoot, entry, { force: wasInstalled });
      await o.refresh();
      o.onToast(installOutcomeMessage(entry.label, result.filesAdded.length, wasInstalled), 'success');
      o.onInstalled?.();
    } catch (e) {
      const text = installFailureMessage(entry.label, messageOf(e));
      o.setError(text);
      o.onToast(text, 'error');
    } finally {
      setBusyPackId(null);
    }
  }, []);
  return { busyPackId, installOne };
}
