// The open vault's entries: listed when the root changes, again when the back end says its folder
// changed on disk and when the window gets the focus back. A listing that finds the folder gone
// marks the root lost instead of emptying the tree.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { EventHandler, UnlistenFn } from '../../shell/ipc';
import { errorMessageText } from '../../shell/errorText';
import type { VaultEntry } from './vaultTypes';
import type { VaultRun } from './vaultRun';

export type VaultListen = (event: string, handler: EventHandler<unknown>) => Promise<UnlistenFn>;

/** Sent by the back end after the watched vault's folders or notes changed on disk. */
export const VAULT_CHANGED_EVENT = 'vault://changed';

export function isVaultNotAccessibleError(message: string): boolean {
  return message.includes('not accessible');
}

export function useVaultListing(
  saveFolderRoot: string | null,
  run: VaultRun,
  subscribe: VaultListen,
  setError: (message: string | null) => void,
  setLostVaultRoot: (root: string | null) => void,
) {
  const [entries, setEntries] = useState<VaultEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const rootRef = useRef<string | null>(null);
  rootRef.current = saveFolderRoot;
  const generation = useRef(0);

  const refreshFiles = useCallback(async () => {
    const root = rootRef.current;
    const mine = ++generation.current;
    if (!root) {
      setEntries([]);
      setLoading(false);
      return;
    }
    const newest = () => generation.current === mine;
    setLoading(true);
    setError(null);
    try {
      const reply = await run<VaultEntry[]>('list_vault_entries', { vaultRoot: root });
      if (!newest()) return;
      setEntries(Array.isArray(reply) ? reply : []);
      setLostVaultRoot(null);
    } catch (err) {
      if (!newest()) return;
      const message = errorMessageText(err);
      if (isVaultNotAccessibleError(message)) {
        // The folder may only be renamed or on a drive that went away, and the open note may hold
        // text that exists nowhere else: the vault stays open, with its last listing, until the
        // user puts the folder back or closes it.
        setLostVaultRoot(root);
      } else {
        setError(message);
        setEntries([]);
      }
    } finally {
      if (newest()) setLoading(false);
    }
  }, [run, setError, setLostVaultRoot]);

  /** Drops the listing and any reply still on its way, for a vault that is being closed. */
  const clearListing = useCallback(() => {
    generation.current++;
    setEntries([]);
    setLoading(false);
  }, []);

  useEffect(() => {
    void refreshFiles();
  }, [saveFolderRoot, refreshFiles]);

  // The listing follows the folder without a click: another program's notes appear when the back
  // end sees them arrive, and when the user comes back to the window (where no watch reaches,
  // as on some network drives).
  const subscribeRef = useRef(subscribe);
  subscribeRef.current = subscribe;
  useEffect(() => {
    if (!saveFolderRoot) return;
    let live = true;
    let stop: UnlistenFn | null = null;
    subscribeRef
      .current(VAULT_CHANGED_EVENT, (event) => {
        const payload = event.payload as { vaultRoot?: unknown } | null;
        if (payload?.vaultRoot === saveFolderRoot) void refreshFiles();
      })
      .then(
        (unlisten) => (live ? (stop = unlisten) : unlisten()),
        () => undefined,
      );
    run('watch_vault_folder', { vaultRoot: saveFolderRoot }).catch(() => undefined);
    const onFocus = () => void refreshFiles();
    window.addEventListener('focus', onFocus);
    return () => {
      live = false;
      stop?.();
      window.removeEventListener('focus', onFocus);
      run('watch_vault_folder', { vaultRoot: '' }).catch(() => undefined);
    };
  }, [saveFolderRoot, refreshFiles, run]);

  return { entries, loading, refreshFiles, clearListing };
}
