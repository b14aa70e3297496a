// The tree's context menu and what it opens: a new folder, a rename (with the offer to retitle a
// renamed note), a delete. A vault change closes them all.
import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent, type ReactNode, type RefObject } from 'react';
import type { VaultEntry } from '../vault/vaultTypes';
import { TreeContextMenu } from './TreeDialogs';
import type { FilesOperationsHost } from './operationsHost';
import { useEntryDialogs } from './useEntryDialogs';
import { useRetitleOffer } from './useRetitleOffer';
import { parentOf } from './vaultPaths';

interface MenuState {
  x: number;
  y: number;
  parent: string;
  entry: VaultEntry | null;
}

export function useTreeEdits(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null) {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const { offerRetitle, retitleOffer } = useRetitleOffer(hostRef, vaultRoot);
  const { startNewFolder, startRename, askDelete, closeDialogs, dialogs } = useEntryDialogs(hostRef, vaultRoot, offerRetitle);

  const lastVault = useRef(vaultRoot);
  useEffect(() => {
    if (lastVault.current === vaultRoot) return;
    lastVault.current = vaultRoot;
    setMenu(null);
    closeDialogs();
    offerRetitle(null);
  }, [vaultRoot, closeDialogs, offerRetitle]);

  const openMenu = useCallback(
    (e: ReactMouseEvent, entry: VaultEntry | null) => {
      e.preventDefault();
      e.stopPropagation();
      hostRef.current.showError(null);
      const parent = entry ? (entry.entryType === 'directory' ? entry.relativePath : parentOf(entry.relativePath)) : '';
      setMenu({ x: e.clientX, y: e.clientY, parent, entry });
    },
    [hostRef],
  );
  const closeMenu = useCallback(() => setMenu(null), []);

  const menuAndDialogs: ReactNode = (
    <>
      {menu ? (
        <TreeContextMenu
          x={menu.x}
          y={menu.y}
          hasEntry={menu.entry !== null}
          onClose={closeMenu}
          onCreateFolder={() => startNewFolder(menu.parent)}
          onRename={() => menu.entry && startRename(menu.entry)}
          onDelete={() => menu.entry && askDelete(menu.entry)}
        />
      ) : null}
      {dialogs}
    </>
  );

  return { openMenu, menuAndDialogs, retitleOffer };
}
