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

/**
 * The most note text one import call carries, in UTF-8 bytes: the size a note may have on disk.
 * The loopback host takes calls up to what one such note needs, so larger imports go in several
 * calls, one after another.
 */
export const IMPORT_CALL_TEXT_BYTES = 64 * 1024 * 1024;

function utf8Bytes(text: string): number {
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    // A surrogate pair is two units and four bytes; a lone surrogate is written as three.
    bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < text.length && (text.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      bytes += 1;
      i++;
    }
  }
  return bytes;
}

/** The files in order, in groups of at most IMPORT_CALL_TEXT_BYTES of text; a larger file alone. */
export function importCallBatches(files: readonly PastedNoteFile[], limit = IMPORT_CALL_TEXT_BYTES): PastedNoteFile[][] {
  const batches: PastedNoteFile[][] = [];
  let batch: PastedNoteFile[] = [];
  let bytes = 0;
  for (const file of files) {
    const size = utf8Bytes(file.content);
    if (batch.length > 0 && bytes + size > limit) {
      batches.push(batch);
      batch = [];
      bytes = 0;
    }
    batch.push(file);
    bytes += size;
  }
  if (batch.length > 0 || batches.length === 0) batches.push(batch);
  return batches;
}

/** Writes new notes into `destParentRelative`; the paths written. */
export async function importPastedNotes(vaultRoot: string, destParentRelative: string, files: readonly PastedNoteFile[]): Promise<string[]> {
  const written: string[] = [];
  for (const batch of importCallBatches(files)) {
    const paths = await callCommand<'import_pasted_markdown_files', string[]>('import_pasted_markdown_files', { vaultRoot, destParentRelative, files: batch });
    written.push(...paths);
  }
  return written;
}

export const saveClassifiedNote = (args: { vaultRoot: string; parentRelative: string; fileStem: string; body: string; frontMatterJson: string }) =>
  callCommand<'save_classified_vault_markdown', SavedNote>('save_classified_vault_markdown', args);

export const applyNoteDetails = (vaultRoot: string, relativePath: string, fullContent: string, frontMatterJson: string) =>
  callCommand<'apply_vault_note_details', SavedNote>('apply_vault_note_details', { vaultRoot, relativePath, fullContent, frontMatterJson });

/** A note's picture as a data URL, for the preview. */
export const readImageDataUrl = (vaultRoot: string, relativePath: string) => callCommand('read_vault_image_data_url', { vaultRoot, relativePath });
