// A failed note write says which file it was, what went wrong and what the user can do; the
// system's own words alone ("Operation not permitted") name neither.
import { systemErrorText } from './systemErrorText';

function folderOf(vaultRoot: string, relativePath: string): string {
  const root = vaultRoot.replace(/[\\/]+$/, '');
  const slash = relativePath.lastIndexOf('/');
  return slash < 0 ? root : `${root}/${relativePath.slice(0, slash)}`;
}

/** The message for a failed note write: common system failures name the note and its folder; anything else is kept. */
export function noteWriteFailureText(message: string, action: 'save' | 'create', vaultRoot: string, relativePath: string): string {
  const name = relativePath.slice(relativePath.lastIndexOf('/') + 1);
  const lead = action === 'save' ? `Could not save "${relativePath}"` : `Could not create "${name}"`;
  return systemErrorText(message, { lead, folder: folderOf(vaultRoot, relativePath) });
}

// The back end answers a write whose file is on disk but whose search entry could not be updated
// (another window or program held the index, or the disk had no room left for it) with an error
// that begins so: the note is saved,
// and the next listing brings its entry in.
const SAVED_BUT_INDEX_BUSY = 'The note was saved, but its search entry is not updated yet:';

/** Whether a failed write's message says that the note was written all the same. */
export const wasSavedDespiteBusyIndex = (message: string) => message.startsWith(SAVED_BUT_INDEX_BUSY);

// The back end's answer to a save whose note another program changed since the page read it;
// the words are the back end's own, so the page knows the refusal by them.
export const NOTE_CHANGED_ON_DISK = 'This note was changed on disk after it was opened, so it was not saved.';

export const isChangedOnDiskRefusal = (message: string) => message === NOTE_CHANGED_ON_DISK;
