/** What the classified-save dialog starts with; none is a blank "New file". */
export interface ClassifiedSavePreset {
  body: string;
  title?: string;
  docType?: string;
  category?: string;
  tagsComma?: string;
}
