// What the open note is made of, apart from React: its text as the editor holds it, the entry a
// path opens, and when its edits count as unsaved.
import { splitFrontMatter } from '../notes/noteText';
import { normalizePath } from '../search/searchRanking';
import type { VaultEntry } from '../vault/vaultTypes';

export const DISCARD_QUESTION = 'Discard unsaved changes to this file?';

/** A back-end note's body starts with the blank line after its front matter; the editor leaves it out. */
export function editorBodyOf(text: string): { frontMatterYaml: string | null; body: string } {
  const split = splitFrontMatter(text);
  return {
    frontMatterYaml: split.frontMatterYaml,
    body: split.frontMatterYaml === null ? split.body : split.body.replace(/^\r?\n/, ''),
  };
}

export function noteEntryFor(relativePath: string): VaultEntry {
  const path = normalizePath(relativePath);
  return { entryType: 'markdown', relativePath: path, name: path.slice(path.lastIndexOf('/') + 1) };
}

export interface OpenNote {
  frontMatterYaml: string | null;
  editorText: string;
  savedBody: string;
  loadError: string | null;
  /** The stamp of the file as last read or written, handed back with the next save; null before either. */
  stamp: string | null;
}

export const NO_NOTE: OpenNote = { frontMatterYaml: null, editorText: '', savedBody: '', loadError: null, stamp: null };

/** A note that failed to load has no edits to lose: its editor never held its text. */
export function noteHasUnsavedEdits(selected: VaultEntry | null, note: OpenNote): boolean {
  return selected?.entryType === 'markdown' && note.loadError === null && note.editorText !== note.savedBody;
}

export interface OpenNoteHost {
  vaultRoot: string | null;
  /** The vault whose folder has gone, while the workspace keeps its last listing and the open note. */
  lostVaultRoot?: string | null;
  /** False while another workspace is shown: Ctrl+S then saves nothing. */
  active: boolean;
  relist(): Promise<void>;
  /** Brings the listing up to date at these paths alone, as after a save of the open note. */
  relistPaths(paths: readonly string[]): Promise<void>;
  setErrorText(message: string | null): void;
  setStatusText(message: string | null): void;
  /** Expands the folders above the path. */
  revealPath(path: string): void;
  /** The note at this path was opened: it goes to the top of the recent files. */
  rememberRecent(root: string, path: string): void;
}
