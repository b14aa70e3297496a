// The tree's context menu and what it opens: a new folder, a rename (with the offer to retitle a
// renamed note), a move, a delete; and the same from the keyboard on a focused row (the menu key
// or Shift+F10 opens the row's menu with the focus in it, F2 renames, Delete deletes). A vault
// change closes them all.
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
  /** Opened from the keyboard: the focus goes into the menu and back to this row after it. */
  row: HTMLElement | null;
}

/** What a key on a focused tree row asks for. */
export type TreeKeyCommand = 'menu' | 'rename' | 'delete';

export function useTreeEdits(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, openNotePath: string | null) {
  const [menu, setMenu] = useState<MenuState | null>(null);
  const { offerRetitle, retitleOffer } = useRetitleOffer(hostRef, vaultRoot, openNotePath);
  const { startNewFolder, startRename, startMove, askDelete, closeDialogs, dialogs } = useEntryDialogs(hostRef, vaultRoot, offerRetitle);

  const lastVault = useRef(vaultRoot);
  useEffect(() => {
    if (lastVault.current === vaultRoot) return;
    lastVault.current = vaultRoot;
    setMenu(null);
    closeDialogs();
    offerRetitle(null);
  }, [vaultRoot, closeDialogs, offerRetitle]);

  const parentFor = (entry: VaultEntry | null) => (entry ? (entry.entryType === 'directory' ? entry.relativePath : parentOf(entry.relativePath)) : '');
  const openMenuAtRow = useCallback(
    (entry: VaultEntry, row: HTMLElement) => {
      hostRef.current.showError(null);
      const box = row.getBoundingClientRect();
      setMenu({ x: box.left + 16, y: box.bottom, parent: parentFor(entry), entry, row });
    },
    [hostRef],
  );
  const openMenu = useCallback(
    (e: ReactMouseEvent, entry: VaultEntry | null) => {
      e.preventDefault();
      e.stopPropagation();
      // A menu asked for from the keyboard (the engine's own event for the menu key) opens at the
      // focused row, with the focus in it.
      const row = (e.target as HTMLElement).closest?.<HTMLElement>('[data-row-key]') ?? null;
      if (entry && row && e.button !== 2) {
        openMenuAtRow(entry, row);
        return;
      }
      hostRef.current.showError(null);
      setMenu({ x: e.clientX, y: e.clientY, parent: parentFor(entry), entry, row: null });
    },
    [hostRef, openMenuAtRow],
  );
  const shownMenu = useRef(menu);
  shownMenu.current = menu;
  const closeMenu = useCallback((chosen: boolean) => {
    // Dismissed, a menu opened from a row gives the focus back to it.
    const row = shownMenu.current?.row;
    if (!chosen && row?.isConnected) row.focus();
    setMenu(null);
  }, []);
  const keyCommand = useCallback(
    (entry: VaultEntry, command: TreeKeyCommand, row: HTMLElement) => {
      if (command === 'menu') openMenuAtRow(entry, row);
      else if (command === 'rename') startRename(entry);
      else askDelete(entry);
    },
    [openMenuAtRow, startRename, askDelete],
  );

  const menuAndDialogs: ReactNode = (
    <>
      {menu ? (
        <TreeContextMenu
          x={menu.x}
          y={menu.y}
          hasEntry={menu.entry !== null}
          focusFirst={menu.row !== null}
          onClose={closeMenu}
          onCreateFolder={() => startNewFolder(menu.parent)}
          onRename={() => menu.entry && startRename(menu.entry)}
          onMove={() => menu.entry && startMove(menu.entry)}
          onDelete={() => menu.entry && askDelete(menu.entry)}
        />
      ) : null}
      {dialogs}
    </>
  );

  return { openMenu, keyCommand, menuAndDialogs, retitleOffer };
}
