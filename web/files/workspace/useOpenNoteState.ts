// The open note's state that its loading, saving and file changes all work on: the selected
// entry, the note's text and the view. The refs let their callbacks read the newest without
// being made again at every keystroke.
import { useCallback, useRef, useState } from 'react';
import type { ViewerMode } from '../editor/NoteEditorPane';
import { joinFrontMatter } from '../notes/noteText';
import type { StampedNote } from '../vault/noteCommands';
import type { VaultEntry } from '../vault/vaultTypes';
import { editorBodyOf, NO_NOTE, noteHasUnsavedEdits, type OpenNote } from './openNoteModel';

export function useOpenNoteState(vaultRoot: string | null) {
  const [selected, setSelected] = useState<VaultEntry | null>(null);
  const [note, setNote] = useState<OpenNote>(NO_NOTE);
  const [viewerMode, setViewerMode] = useState<ViewerMode>('preview');

  const rootRef = useRef(vaultRoot);
  rootRef.current = vaultRoot;
  const noteRef = useRef(note);
  noteRef.current = note;
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  const hasUnsavedEdits = () => noteHasUnsavedEdits(selectedRef.current, noteRef.current);

  /** Shows a note as read from disk, with the stamp of that read. */
  const fillFromDisk = useCallback(({ content, stamp }: StampedNote) => {
    const { frontMatterYaml, body } = editorBodyOf(content);
    setNote({ frontMatterYaml, editorText: body, savedBody: body, loadError: null, stamp });
    return body;
  }, []);

  /** The open note's whole text in the editor, unsaved edits included. */
  const openNoteText = () => joinFrontMatter(noteRef.current.frontMatterYaml, noteRef.current.editorText);

  /** A vault change starts afresh: nothing selected, nothing open, the preview first. */
  const forgetNote = () => {
    setSelected(null);
    setNote(NO_NOTE);
    setViewerMode('preview');
  };

  return {
    selected,
    setSelected,
    note,
    setNote,
    viewerMode,
    setViewerMode,
    rootRef,
    selectedRef,
    noteRef,
    hasUnsavedEdits,
    fillFromDisk,
    openNoteText,
    forgetNote,
  };
}

export type OpenNoteState = ReturnType<typeof useOpenNoteState>;
