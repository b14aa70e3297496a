import type { FileFrontMatter } from './fileFrontMatter';

/** What the classified-save dialog starts with; none is a blank "New file". */
export interface ClassifiedSavePreset {
  body: string;
  title?: string;
  docType?: string;
  category?: string;
  tagsComma?: string;
  date?: string;
  /** An imported file's own front matter, kept in the note. */
  fileFrontMatter?: FileFrontMatter;
}
