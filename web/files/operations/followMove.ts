// After a rename or a move, the open note, the selection, the recent files and the expanded
// folders follow the entry to its new path; and the move itself, which a drag and "Move to…" share.
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import type { VaultEntry } from '../vault/vaultTypes';
import type { FilesOperationsHost } from './operationsHost';
import { isSameOrInside, joinVaultPath, remapPath, remapPathSet } from './vaultPaths';

export function followMove(h: FilesOperationsHost, from: string, to: string) {
  if (h.openNotePath && isSameOrInside(h.openNotePath, from)) h.moveOpenNote(remapPath(h.openNotePath, from, to));
  const sel = h.selected;
  if (sel && isSameOrInside(sel.relativePath, from)) {
    const path = remapPath(sel.relativePath, from, to);
    h.setSelected({ ...sel, relativePath: path, name: path.slice(path.lastIndexOf('/') + 1) });
  }
  h.moveRecents(from, to);
  h.updateExpanded((expanded) => remapPathSet(expanded, from, to));
  h.expandAncestors(to);
}

/** Moves the entry into the folder (the empty path for the vault root) and says where it went. */
export async function moveEntryInto(h: FilesOperationsHost, root: string, entry: VaultEntry, folder: string): Promise<void> {
  try {
    await callCommand('move_vault_entry', { vaultRoot: root, fromRelative: entry.relativePath, toParentRelative: folder });
    const newPath = joinVaultPath(folder, entry.name);
    followMove(h, entry.relativePath, newPath);
    h.showError(null);
    h.showStatus(`Moved to "${newPath}".`);
    await h.refresh();
  } catch (e) {
    h.showError(errorMessageText(e));
  }
}
