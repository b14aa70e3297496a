/** The reply of the classified save and of the details command: where the note is now, and every note they changed. */
export interface SavedNote {
  relativePath: string;
  touchedPaths: string[];
}
