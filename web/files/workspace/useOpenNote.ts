// The note open in the Files workspace: which entry is selected, its text and edits, reading it,
// saving it (with Ctrl+S), its search switch and its details applied. A read whose reply comes back
// after the vault changed is dropped.
import { useNoteFileChanges } from './useNoteFileChanges';
import { useNoteLoading } from './useNoteLoading';
import { useNoteSave } from './useNoteSave';
import { useOpenNoteState } from './useOpenNoteState';
import type { OpenNoteHost } from './openNoteModel';

export { DISCARD_QUESTION, editorBodyOf, NO_NOTE, noteEntryFor, type OpenNote, type OpenNoteHost } from './openNoteModel';

export function useOpenNote(host: OpenNoteHost) {
  const state = useOpenNoteState(host.vaultRoot);
  const loading = useNoteLoading(state, host);
  const { saving, save } = useNoteSave(state, host);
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
