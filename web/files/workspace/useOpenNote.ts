// The note open in the Files workspace: which entry is selected, its text and edits, reading it,
// saving it (with Ctrl+S), its search switch and its details applied. A read whose reply comes back
// after the vault changed is dropped.
import { useRef } from 'react';
import { useNoteFileChanges } from './useNoteFileChanges';
import { useNoteLoading } from './useNoteLoading';
import { useNoteOnDisk } from './useNoteOnDisk';
import { useNoteSave } from './useNoteSave';
import { useOpenNoteState } from './useOpenNoteState';
import { noteEntryFor, type OpenNoteHost } from './openNoteModel';

export { DISCARD_QUESTION, editorBodyOf, NO_NOTE, noteEntryFor, type OpenNote, type OpenNoteHost } from './openNoteModel';

export function useOpenNote(host: OpenNoteHost) {
  const state = useOpenNoteState(host.vaultRoot);
  const loading = useNoteLoading(state, host);
  // The question about a changed file can answer "overwrite", which is a save; the save can meet
  // a changed file, which asks the question.
  const overwrite = useRef<() => Promise<boolean>>(async () => false);
  const isSavingRef = useRef<() => boolean>(() => false);
  const onDisk = useNoteOnDisk(state, host, {
    overwrite,
    openCopy: async (path) => {
      host.revealPath(path);
      await loading.openNote(noteEntryFor(path));
    },
    saving: () => isSavingRef.current(),
  });
  const { saving, save, isSaving } = useNoteSave(state, host, onDisk.settleChangedNote);
  overwrite.current = () => save({ overwrite: true });
  isSavingRef.current = isSaving;
  const { searchBusy, setSearchable, onDetailsApplied } = useNoteFileChanges(state, host);

  return {
    selected: state.selected,
    setSelected: state.setSelected,
    note: state.note,
    setNote: state.setNote,
    viewerMode: state.viewerMode,
    setViewerMode: state.setViewerMode,
    pickViewerMode: loading.pickViewerMode,
    saving,
    searchBusy,
    hasUnsavedEdits: state.hasUnsavedEdits,
    openNote: loading.openNote,
    openNoteText: state.openNoteText,
    reloadOpenNote: loading.reloadOpenNote,
    selectEntry: loading.selectEntry,
    openAfterOperation: loading.openAfterOperation,
    save,
    setSearchable,
    onDetailsApplied,
    forgetNote: state.forgetNote,
  };
}
