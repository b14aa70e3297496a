// Which vault is open: the saved root restored at start (or the default path offered when there
// is none, or it is gone), a root opened, and a lost root given up.
import { useCallback, useEffect, useRef, useState } from 'react';
import { errorMessageText } from '../../shell/errorText';
import { forgetSavedVaultRoot, readSavedVaultRoot, saveVaultRoot } from './savedVaultRoot';
import type { VaultRun } from './vaultRun';

export function useVaultRoot(run: VaultRun, setError: (message: string | null) => void) {
  const [saveFolderRoot, setSaveFolderRoot] = useState<string | null>(null);
  const [suggestedDefaultPath, setSuggestedDefaultPath] = useState<string | null>(null);
  const [bootstrapDone, setBootstrapDone] = useState(false);
  const [lostVaultRoot, setLostVaultRoot] = useState<string | null>(null);
  const opened = useRef(0);

  const openRoot = useCallback((root: string) => {
    opened.current += 1;
    saveVaultRoot(root);
    setLostVaultRoot(null);
    setSaveFolderRoot(root);
    setSuggestedDefaultPath(null);
  }, []);

  useEffect(() => {
    let alive = true;
    void (async () => {
      setError(null);
      try {
        const saved = readSavedVaultRoot();
        if (saved) {
          const accessible = await run<boolean>('vault_root_is_accessible', { vaultRoot: saved });
          if (!alive) return;
          if (accessible) {
            setSaveFolderRoot(saved);
          } else {
            forgetSavedVaultRoot();
            const path = await run<string>('get_default_vault_path');
            if (alive) setSuggestedDefaultPath(path);
          }
        } else {
          const path = await run<string>('get_default_vault_path');
          if (alive) setSuggestedDefaultPath(path);
        }
      } catch (err) {
        if (alive) setError(errorMessageText(err));
      } finally {
        if (alive) setBootstrapDone(true);
      }
    })();
    return () => {
      alive = false;
    };
  }, [run, setError]);

  /** Closes the open vault and offers the default path, as on a first run. */
  const closeRoot = useCallback(async () => {
    forgetSavedVaultRoot();
    setLostVaultRoot(null);
    setSaveFolderRoot(null);
    setError(null);
    // Another vault may open while the default path is on its way; then it is not wanted.
    const openedBefore = opened.current;
    const stillClosed = () => opened.current === openedBefore;
    try {
      const path = await run<string>('get_default_vault_path');
      if (stillClosed()) setSuggestedDefaultPath(path);
    } catch (pathErr) {
      if (stillClosed()) setError(errorMessageText(pathErr));
    }
  }, [run, setError]);

  return {
    saveFolderRoot,
    suggestedDefaultPath,
    setSuggestedDefaultPath,
    bootstrapDone,
    lostVaultRoot,
    setLostVaultRoot,
    openRoot,
    closeRoot,
  };
}
