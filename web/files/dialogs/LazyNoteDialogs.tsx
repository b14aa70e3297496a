// The classified save and the note-details dialog are a script file of their own (with the YAML
// writer and the paste converter they use), fetched when one of them first opens; from then on it
// stays mounted, as it was before. A file that cannot be loaded closes the dialog again and says so.
import { lazy, Suspense, useState, type ComponentType } from 'react';
import { LoadBoundary } from '../../shell/LoadBoundary';
import type { NoteDetailsDialogProps } from './NoteDetailsDialog';
import type { SaveClassifiedNoteDialogProps } from './SaveClassifiedNoteDialog';

const LoadedSave = lazy(() => import('./SaveClassifiedNoteDialog').then((m) => ({ default: m.SaveClassifiedNoteDialog })));
const LoadedDetails = lazy(() => import('./NoteDetailsDialog').then((m) => ({ default: m.NoteDetailsDialog })));

export const NOTE_DIALOG_LOAD_FAILED = 'This dialog could not be loaded. Restart Quillstack to try again.';

interface LoadFailure {
  /** Hears of a file that could not be loaded, once. */
  onLoadFailed(message: string): void;
}

interface DialogProps {
  open: boolean;
  onClose(): void;
}

// Mounted from its first opening on; until its file is in, an opening draws nothing.
function lazyDialog<P extends DialogProps>(Loaded: ComponentType<P>) {
  return function LazyDialog({ onLoadFailed, ...rest }: P & LoadFailure) {
    const props = rest as unknown as P;
    const [mounted, setMounted] = useState(props.open);
    if (props.open && !mounted) setMounted(true);
    if (!mounted && !props.open) return null;
    const failed = () => {
      onLoadFailed(NOTE_DIALOG_LOAD_FAILED);
      props.onClose();
    };
    return (
      <LoadBoundary onFailure={failed}>
        <Suspense fallback={null}>
          <Loaded {...props} />
        </Suspense>
      </LoadBoundary>
    );
  };
}

export const LazySaveClassifiedNoteDialog = lazyDialog<SaveClassifiedNoteDialogProps>(LoadedSave);
export const LazyNoteDetailsDialog = lazyDialog<NoteDetailsDialogProps>(LoadedDetails);
