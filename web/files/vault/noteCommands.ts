// The note commands the workspace's dialogs and notices use, so that those components call a
// client instead of naming commands themselves.
import { callCommand } from '../../shell/callCommand';
import type { SavedNote } from '../dialogs/savedNote';

/** Makes an empty note `name` in `parentRelative`; its vault-relative path. */
export const createNote = (vaultRoot: string, parentRelative: string, name: string) =>
  callCommand('create_vault_markdown_file', { vaultRoot, parentRelative, name });

export const readNote = (vaultRoot: string, relativePath: string) => callCommand('read_vault_markdown_file', { vaultRoot, relativePath });

/**
 * Writes a note; the stamp of what it wrote. With `expectedStamp` the back end refuses (with
 * NOTE_CHANGED_ON_DISK) when the file no longer holds what that stamp was taken of.
 */
export const writeNote = (vaultRoot: string, relativePath: string, content: string, expectedStamp: string | null = null) =>
  callCommand('write_vault_markdown_file', expectedStamp === null ? { vaultRoot, relativePath, content } : { vaultRoot, relativePath, content, expectedStamp });

/** A note's text as the editor opens it, with the stamp its save hands back. */
export interface StampedNote {
  content: string;
  stamp: string;
}

export const readStampedNote = (vaultRoot: string, relativePath: string) =>
  callCommand<'read_vault_markdown_note', StampedNote>('read_vault_markdown_note', { vaultRoot, relativePath });

export const deleteEntry = (vaultRoot: string, relativePath: string) => callCommand('delete_vault_entry', { vaultRoot, relativePath });

export interface PastedNoteFile {
  fileName: string;
  content: string;
}

/** Writes new notes into `destParentRelative`; the paths written. */
export const importPastedNotes = (vaultRoot: string, destParentRelative: string, files: readonly PastedNoteFile[]) =>
  callCommand<'import_pasted_markdown_files', string[]>('import_pasted_markdown_files', { vaultRoot, destParentRelative, files });

export const saveClassifiedNote = (args: {
  vaultRoot: string;
  parentRelative: string;
  fileStem: string;
  body: string;
  frontMatterJson: string;
  keepKeyOrder?: boolean;
}) => callCommand<'save_classified_vault_markdown', SavedNote>('save_classified_vault_markdown', args);

export const applyNoteDetails = (vaultRoot: string, relativePath: string, fullContent: string, frontMatterJson: string) =>
  callCommand<'apply_vault_note_details', SavedNote>('apply_vault_note_details', { vaultRoot, relativePath, fullContent, frontMatterJson });

/** A note's picture as a data URL, for the preview. */
export const readImageDataUrl = (vaultRoot: string, relativePath: string) => callCommand('read_vault_image_data_url', { vaultRoot, relativePath });
