// After a rename or a move, the open note, the selection, the recent files and the expanded
// folders follow the entry to its new path.
import type { FilesOperationsHost } from './operationsHost';
import { isSameOrInside, remapPath, remapPathSet } from './vaultPaths';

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
