// The open vault's entries: listed when the root changes, brought up to date at the paths the
// back end's watch says changed, and listed again when the window gets the focus back. After
// the first listing of a vault the entries change in place, so the tree keeps its scroll,
// selection and open folders. A listing that finds the folder gone marks the root lost instead
// of emptying the tree.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { EventHandler, UnlistenFn } from '../../shell/ipc';
import { backEndTexts } from '../../shell/commands';
import { errorMessageText } from '../../shell/errorText';
import type { VaultEntry } from './vaultTypes';
import type { VaultRun } from './vaultRun';
import { withEntriesAt } from './vaultEntriesAt';

export type VaultListen = (event: string, handler: EventHandler<unknown>) => Promise<UnlistenFn>;

/**
 * Sent by the back end after the watched vault's folders or notes changed on disk:
 * `{ vaultRoot, paths?, partial? }`. Without `paths` the whole vault is to be listed again.
 */
export const VAULT_CHANGED_EVENT = 'vault://changed';

export const PARTIAL_WATCH_NOTICE =
  'This vault has more folders than the system lets Quillstack watch. Changes that other programs make in some of them show when you come back to the window.';
export const noWatchNotice = (message: string) =>
  `Quillstack cannot follow changes to this vault (${message}). Changes that other programs make show when you come back to the window.`;

export function isVaultNotAccessibleError(message: string): boolean {
  return message.includes(backEndTexts.folderNotAccessibleLead);
}

interface ChangeQueue {
  busy: boolean;
  whole: boolean;
  paths: Set<string>;
}

const idleQueue = (): ChangeQueue => ({ busy: false, whole: false, paths: new Set() });

export function useVaultListing(
  saveFolderRoot: string | null,
  run: VaultRun,
  subscribe: VaultListen,
  setError: (message: string | null) => void,
  setLostVaultRoot: (root: string | null) => void,
) {
  const [entries, setEntries] = useState<VaultEntry[]>([]);
  const [loading, setLoading] = useState(false);
  const [watchNotice, setWatchNotice] = useState<string | null>(null);
  const rootRef = useRef<string | null>(null);
  rootRef.current = saveFolderRoot;
  const generation = useRef(0);
  // Bumped when the vault changes or closes: replies for the vault before are dropped.
  const epoch = useRef(0);
  // Whether the entries hold a listing of this vault, which later listings replace in place.
  const listed = useRef(false);
  const watchFailed = useRef(false);

  const refreshFiles = useCallback(async () => {
    const root = rootRef.current;
    const mine = ++generation.current;
    if (!root) {
      setEntries([]);
      setLoading(false);
      return;
    }
    const newest = () => generation.current === mine;
    if (!listed.current) setLoading(true);
    setError(null);
    try {
      const reply = await run<VaultEntry[]>('list_vault_entries', { vaultRoot: root });
      if (!newest()) return;
      setEntries(Array.isArray(reply) ? reply : []);
      listed.current = true;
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
        listed.current = false;
      }
    } finally {
      if (newest()) setLoading(false);
    }
  }, [run, setError, setLostVaultRoot]);

  /** Brings the entries up to date at these vault-relative paths (and below them) only. */
  const refreshPaths = useCallback(
    async (paths: readonly string[]) => {
      const root = rootRef.current;
      const mine = epoch.current;
      if (!root || paths.length === 0) return;
      // Nothing to bring up to date yet: the listing under way, or the next one, holds them.
      if (!listed.current) return refreshFiles();
      try {
        const reply = await run<VaultEntry[]>('list_vault_entries_for_paths', { vaultRoot: root, relativePaths: [...paths] });
        if (epoch.current !== mine) return;
        setEntries((listing) => withEntriesAt(listing, paths, Array.isArray(reply) ? reply : []));
      } catch {
        // The whole listing says what the small one could not, a folder gone included.
        if (epoch.current === mine) await refreshFiles();
      }
    },
    [run, refreshFiles],
  );

  // Changes seen by the watch, and the return of the focus, are taken one at a time: what
  // arrives meanwhile waits and is taken together, so a burst costs at most one more call.
  const queue = useRef<ChangeQueue>(idleQueue());
  const follow = useCallback(
    (paths: readonly string[] | null) => {
      const q = queue.current;
      if (paths === null) q.whole = true;
      else for (const p of paths) q.paths.add(p);
      if (q.busy) return;
      q.busy = true;
      void (async () => {
        try {
          while (q.whole || q.paths.size > 0) {
            const whole = q.whole;
            const some = [...q.paths];
            q.whole = false;
            q.paths.clear();
            await (whole ? refreshFiles() : refreshPaths(some)).catch(() => undefined);
          }
        } finally {
          q.busy = false;
        }
      })();
    },
    [refreshFiles, refreshPaths],
  );

  /** Drops the listing and any reply still on its way, for a vault that is being closed. */
  const clearListing = useCallback(() => {
    generation.current++;
    epoch.current++;
    listed.current = false;
    queue.current = idleQueue();
    setEntries([]);
    setLoading(false);
  }, []);

  useEffect(() => {
    epoch.current++;
    listed.current = false;
    queue.current = idleQueue();
    setWatchNotice(null);
    void refreshFiles();
  }, [saveFolderRoot, refreshFiles]);

  const startWatch = useCallback(
    (root: string) => {
      const mine = epoch.current;
      run<{ complete?: unknown } | null>('watch_vault_folder', { vaultRoot: root }).then(
        (reply) => {
          if (epoch.current !== mine) return;
          watchFailed.current = false;
          if (reply?.complete === false) setWatchNotice((n) => n ?? PARTIAL_WATCH_NOTICE);
        },
        (err) => {
          if (epoch.current !== mine) return;
          watchFailed.current = true;
          setWatchNotice((n) => n ?? noWatchNotice(errorMessageText(err)));
        },
      );
    },
    [run],
  );

  // The listing follows the folder without a click: another program's notes appear when the back
  // end sees them arrive, and when the user comes back to the window (where no watch reaches,
  // as on some network drives or in folders past the watch limit).
  const subscribeRef = useRef(subscribe);
  subscribeRef.current = subscribe;
  useEffect(() => {
    if (!saveFolderRoot) return;
    let live = true;
    let stop: UnlistenFn | null = null;
    subscribeRef
      .current(VAULT_CHANGED_EVENT, (event) => {
        const payload = event.payload as { vaultRoot?: unknown; paths?: unknown; partial?: unknown } | null;
        if (payload?.vaultRoot !== saveFolderRoot) return;
        if (payload.partial === true) setWatchNotice((n) => n ?? PARTIAL_WATCH_NOTICE);
        follow(Array.isArray(payload.paths) ? payload.paths.filter((p): p is string => typeof p === 'string') : null);
      })
      .then(
        (unlisten) => (live ? (stop = unlisten) : unlisten()),
        () => undefined,
      );
    startWatch(saveFolderRoot);
    const onFocus = () => {
      // A vault that could not be watched (its folder was away, say) is tried again.
      if (watchFailed.current) startWatch(saveFolderRoot);
      follow(null);
    };
    window.addEventListener('focus', onFocus);
    return () => {
      live = false;
      stop?.();
      window.removeEventListener('focus', onFocus);
      run('watch_vault_folder', { vaultRoot: '' }).catch(() => undefined);
    };
  }, [saveFolderRoot, follow, startWatch, run]);

  return { entries, loading, refreshFiles, refreshPaths, clearListing, watchNotice };
}
