// A failed note write says which file it was, what went wrong and what the user can do; the
// system's own words alone ("Operation not permitted") name neither.
import { backEndTexts } from '../../shell/commands';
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
// that begins with `savedIndexLead`: the note is saved, and the next listing brings its entry in.

/** Whether a failed write's message says that the note was written all the same. */
export const wasSavedDespiteBusyIndex = (message: string) => message.startsWith(backEndTexts.savedIndexLead);

/** Whether the back end refused a save because another program changed the note since the page read it. */
export const isChangedOnDiskRefusal = (message: string) => message === backEndTexts.noteChangedOnDisk;
