// The classified save and the note-details dialog are a script file of their own (with the YAML
// writer and the paste converter they use), fetched when one of them first opens; from then on it
// stays mounted, as it was before. A file that cannot be loaded closes the dialog again and says so.
import { lazyDialog, type LazyDialogProps } from '../../shell/dialogs/lazyDialog';
import type { NoteDetailsDialogProps } from './NoteDetailsDialog';
import type { SaveClassifiedNoteDialogProps } from './SaveClassifiedNoteDialog';

export const NOTE_DIALOG_LOAD_FAILED = 'This dialog could not be loaded. Restart Quillstack to try again.';

interface LoadFailure {
  /** Hears of a file that could not be loaded, once. */
  onLoadFailed(message: string): void;
}

const failed = (props: LazyDialogProps & LoadFailure) => {
  props.onLoadFailed(NOTE_DIALOG_LOAD_FAILED);
  props.onClose();
};

export const LazySaveClassifiedNoteDialog = lazyDialog<SaveClassifiedNoteDialogProps & LoadFailure>(
  () => import('./SaveClassifiedNoteDialog').then((m) => m.SaveClassifiedNoteDialog),
  failed,
);
export const LazyNoteDetailsDialog = lazyDialog<NoteDetailsDialogProps & LoadFailure>(
  () => import('./NoteDetailsDialog').then((m) => m.NoteDetailsDialog),
  failed,
);
