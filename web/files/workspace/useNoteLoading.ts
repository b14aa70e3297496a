// Reading a note into the editor: on a click in the tree, after an operation that made or moved
// it, and again when its file changed under it. Unsaved edits in the note before are asked about
// first.
import { useCallback, useRef } from 'react';
import { confirmInPage } from '../../shell/dialogs/pageDialogs';
import { errorMessageText } from '../../shell/errorText';
import type { ViewerMode } from '../editor/NoteEditorPane';
import { richPreviewCharLimit } from '../intake/noteIntake';
import { normalizePath } from '../search/searchRanking';
import { readStampedNote } from '../vault/noteCommands';
import type { VaultEntry } from '../vault/vaultTypes';
import { DISCARD_QUESTION, NO_NOTE, noteEntryFor, noteHasUnsavedEdits, type OpenNoteHost } from './openNoteModel';
import type { OpenNoteState } from './useOpenNoteState';

export function useNoteLoading(state: OpenNoteState, host: Pick<OpenNoteHost, 'revealPath' | 'rememberRecent'>) {
  const { rootRef, selectedRef, noteRef, setSelected, setNote, setViewerMode, fillFromDisk } = state;
  const { revealPath, rememberRecent } = host;

  // Only the newest note asked for is shown: a slower read of a note clicked before it must not
  // put its text under another note's name. A view the user picked while the note was loading is
  // kept, unless the note is too long to preview.
  const noteLoad = useRef(0);
  const modePickedWhileLoading = useRef<ViewerMode | null>(null);
  const pickViewerMode = useCallback(
    (mode: ViewerMode) => {
      modePickedWhileLoading.current = mode;
      setViewerMode(mode);
    },
    [setViewerMode],
  );

  const openNote = useCallback(
    async (entry: VaultEntry) => {
      const root = rootRef.current;
      if (!root) return;
      const load = ++noteLoad.current;
      modePickedWhileLoading.current = null;
      setSelected(entry);
      setNote(NO_NOTE);
      try {
        const read = await readStampedNote(root, entry.relativePath);
        if (rootRef.current !== root || load !== noteLoad.current) return;
        const body = fillFromDisk(read);
        const tooLong = body.length > richPreviewCharLimit;
        setViewerMode(tooLong ? 'source' : (modePickedWhileLoading.current ?? 'preview'));
        rememberRecent(root, entry.relativePath);
      } catch (err) {
        if (rootRef.current !== root || load !== noteLoad.current) return;
        setNote({ ...NO_NOTE, loadError: errorMessageText(err) });
      }
    },
    [rootRef, setSelected, setNote, setViewerMode, fillFromDisk, rememberRecent],
  );

  const selectEntry = useCallback(
    async (entry: VaultEntry, reveal: boolean) => {
      if (noteHasUnsavedEdits(selectedRef.current, noteRef.current) && !(await confirmInPage(DISCARD_QUESTION))) return;
      if (reveal) revealPath(entry.relativePath);
      if (entry.entryType === 'directory') {
        noteLoad.current++;
        setSelected(entry);
        setNote(NO_NOTE);
        return;
      }
      await openNote(entry);
    },
    [selectedRef, noteRef, setSelected, setNote, openNote, revealPath],
  );

  /** Opens a note after an operation; with unsaved edits in another note the user is asked first. */
  const openAfterOperation = useCallback(
    async (relativePath: string) => {
      const path = normalizePath(relativePath);
      const current = selectedRef.current;
      const same = current?.entryType === 'markdown' && normalizePath(current.relativePath) === path;
      if (!same && noteHasUnsavedEdits(selectedRef.current, noteRef.current) && !(await confirmInPage(DISCARD_QUESTION))) return false;
      revealPath(path);
      await openNote(noteEntryFor(path));
      return true;
    },
    [selectedRef, noteRef, openNote, revealPath],
  );

  const reloadOpenNote = async () => {
    const root = rootRef.current;
    const open = selectedRef.current;
    if (!root || open?.entryType !== 'markdown') return;
    fillFromDisk(await readStampedNote(root, open.relativePath));
  };

  return { pickViewerMode, openNote, selectEntry, openAfterOperation, reloadOpenNote };
}
