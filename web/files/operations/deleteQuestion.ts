// What the delete dialog says about an entry, and whether it refuses: a folder is deleted only
// once it is empty.
import type { VaultEntry } from '../vault/vaultTypes';

export interface DeleteQuestion {
  entry: VaultEntry;
  refused: boolean;
  text: string;
}

export function deleteQuestion(entry: VaultEntry, entries: readonly VaultEntry[]): DeleteQuestion {
  if (entry.entryType === 'directory') {
    const inside = entries.some((e) => e.relativePath.startsWith(`${entry.relativePath}/`));
    return {
      entry,
      refused: inside,
      text: inside
        ? `Folder "${entry.relativePath}" cannot be deleted because it contains files or subfolders. Delete or move them first.`
        : `Delete empty folder "${entry.relativePath}"?`,
    };
  }
  return { entry, refused: false, text: `Delete file "${entry.relativePath}"? This cannot be undone.` };
}
