// The tree menu's dialogs and what they do: a new folder, a rename (a renamed note is offered a
// matching title), a move, a delete.
import { useCallback, useState, type ReactNode, type RefObject } from 'react';
import { callCommand } from '../../shell/callCommand';
import { errorMessageText } from '../../shell/errorText';
import { noteTitleFromPath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';
import { deleteQuestion, type DeleteQuestion } from './deleteQuestion';
import { followMove, moveEntryInto } from './followMove';
import { DeleteDialog, MoveDialog, NewFolderDialog, RenameDialog } from './TreeDialogs';
import type { FilesOperationsHost } from './operationsHost';
import type { RetitleRequest } from './useRetitleOffer';
import { isSameOrInside, joinVaultPath, moveDestinations, parentOf, renamedNoteName, withoutPathsInside } from './vaultPaths';

export function useEntryDialogs(hostRef: RefObject<FilesOperationsHost>, vaultRoot: string | null, offerRetitle: (request: RetitleRequest | null) => void) {
  const [newFolder, setNewFolder] = useState<{ parent: string; name: string } | null>(null);
  const [rename, setRename] = useState<{ entry: VaultEntry; name: string } | null>(null);
  const [deleting, setDeleting] = useState<DeleteQuestion | null>(null);
  const [moving, setMoving] = useState<{ entry: VaultEntry; folders: string[]; folder: string } | null>(null);

  const createFolder = async () => {
    if (!newFolder || !vaultRoot) return;
    const h = hostRef.current;
    const name = newFolder.name.trim();
    if (name === '') {
      h.showError('Folder name is empty.');
      return;
    }
    try {
      await callCommand('create_vault_subfolder', { vaultRoot, parentRelative: newFolder.parent, name });
      h.expandAncestors(joinVaultPath(newFolder.parent, name));
      h.showError(null);
      setNewFolder(null);
      await h.refresh();
    } catch (e) {
      h.showError(errorMessageText(e));
      setNewFolder(null);
    }
  };

  const renameEntry = async () => {
    if (!rename || !vaultRoot) return;
    const { entry } = rename;
    const typed = rename.name.trim();
    setRename(null);
    if (typed === '') return;
    const name = entry.entryType === 'markdown' ? renamedNoteName(typed) : typed;
    if (name === entry.name) return;
    const h = hostRef.current;
    try {
      await callCommand('rename_vault_entry', { vaultRoot, relativePath: entry.relativePath, newName: name });
      const newPath = joinVaultPath(parentOf(entry.relativePath), name);
      followMove(h, entry.relativePath, newPath);
      h.showError(null);
      h.showStatus(`Renamed to "${newPath}".`);
      offerRetitle(entry.entryType === 'markdown' ? { path: newPath, title: noteTitleFromPath(name) } : null);
      await h.refresh();
    } catch (e) {
      h.showError(errorMessageText(e));
    }
  };

  const deleteEntry = async () => {
    if (!deleting || !vaultRoot) return;
    const { entry } = deleting;
    const h = hostRef.current;
    try {
      await callCommand('delete_vault_entry', { vaultRoot, relativePath: entry.relativePath });
      h.updateExpanded((expanded) => withoutPathsInside(expanded, entry.relativePath));
      if (h.selected && isSameOrInside(h.selected.relativePath, entry.relativePath)) h.setSelected(null);
      h.showError(null);
      setDeleting(null);
      h.showStatus(entry.entryType === 'directory' ? `Deleted folder "${entry.relativePath}".` : `Deleted "${entry.relativePath}".`);
      await h.refresh();
    } catch (e) {
      h.showError(errorMessageText(e));
      setDeleting(null);
    }
  };

  const moveEntry = async () => {
    if (!moving || !vaultRoot) return;
    const { entry, folders, folder } = moving;
    setMoving(null);
    if (folders.includes(folder)) await moveEntryInto(hostRef.current, vaultRoot, entry, folder);
  };

  const startNewFolder = (parent: string) => setNewFolder({ parent, name: 'New folder' });
  const startMove = (entry: VaultEntry) => {
    const folders = moveDestinations(entry, hostRef.current.entries);
    setMoving({ entry, folders, folder: folders[0] ?? '' });
  };
  const startRename = (entry: VaultEntry) => setRename({ entry, name: entry.name });
  const askDelete = (entry: VaultEntry) => setDeleting(deleteQuestion(entry, hostRef.current.entries));
  const closeDialogs = useCallback(() => {
    setNewFolder(null);
    setRename(null);
    setDeleting(null);
    setMoving(null);
  }, []);

  const dialogs: ReactNode = (
    <>
      {newFolder ? (
        <NewFolderDialog
          name={newFolder.name}
          onNameChange={(name) => setNewFolder({ ...newFolder, name })}
          onSubmit={() => void createFolder()}
          onClose={() => setNewFolder(null)}
        />
      ) : null}
      {rename ? (
        <RenameDialog
          name={rename.name}
          selectStem={rename.entry.entryType === 'markdown'}
          onNameChange={(name) => setRename({ ...rename, name })}
          onSubmit={() => void renameEntry()}
          onClose={() => setRename(null)}
        />
      ) : null}
      {moving ? (
        <MoveDialog
          name={moving.entry.name}
          folders={moving.folders}
          folder={moving.folder}
          onFolderChange={(folder) => setMoving({ ...moving, folder })}
          onSubmit={() => void moveEntry()}
          onClose={() => setMoving(null)}
        />
      ) : null}
      {deleting ? <DeleteDialog refused={deleting.refused} text={deleting.text} onDelete={() => void deleteEntry()} onClose={() => setDeleting(null)} /> : null}
    </>
  );

  return { startNewFolder, startRename, startMove, askDelete, closeDialogs, dialogs };
}
