// Markdown files that reach the page as their bytes (pasted, or dropped on a browser tab), written
// into the vault by their content.
import { importPastedNotes } from '../vault/noteCommands';

/** The paths written. */
export async function importNoteFiles(vaultRoot: string, destParentRelative: string, files: readonly File[]): Promise<string[]> {
  const contents = await Promise.all(files.map(async (f) => ({ fileName: f.name, content: await f.text() })));
  return importPastedNotes(vaultRoot, destParentRelative, contents);
}
