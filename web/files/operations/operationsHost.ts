// What the file operations get from the Files workspace that hosts them.
import type { RefObject } from 'react';
import type { FileFrontMatter } from '../dialogs/fileFrontMatter';
import type { VaultEntry } from '../vault/vaultTypes';

/** What the classified-save dialog is opened with by an import. */
export interface ClassifiedSaveRequest {
  body: string;
  title: string;
  docType: string;
  category?: string;
  /** Tags as the dialog's field shows them, separated by commas. */
  tagsComma?: string;
  date?: string;
  /** An imported file's own front matter, kept in the note. */
  fileFrontMatter?: FileFrontMatter;
  /** The folder the note goes to in place of the current one; null for the current folder. */
  destinationOverride: string | null;
}

export interface FilesOperationsHost {
  vaultRoot: string | null;
  entries: VaultEntry[];
  /** The folder of the selection, where "Add file…" and pasted files go. */
  currentFolder: string;
  selected: VaultEntry | null;
  setSelected(entry: VaultEntry | null): void;
  openNotePath: string | null;
  /** The editor's whole text of the open note, unsaved edits included. */
  openNoteText(): string;
  openNoteDirty(): boolean;
  /** The open note now lives at another path (its folder or itself was renamed or moved). */
  moveOpenNote(newPath: string): void;
  /** The recent files at or below `from` now lie below `to`. */
  moveRecents(from: string, to: string): void;
  /** Reads the open note again and sets its front matter, editor text and saved body from the file. */
  reloadOpenNote(): Promise<void>;
  updateExpanded(update: (expanded: ReadonlySet<string>) => Set<string>): void;
  /** Expands every ancestor folder of the path, the path itself not included. */
  expandAncestors(path: string): void;
  showError(message: string | null): void;
  showStatus(message: string | null): void;
  refresh(): Promise<void>;
  openClassifiedSave(request: ClassifiedSaveRequest): void;
  clearClassifiedSave(): void;
  sidebar: RefObject<HTMLElement | null>;
}
