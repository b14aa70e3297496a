// What the page says and asks when the open note's file was changed by another program (an
// editor saving beside it, `git checkout`, a sync program): plain values, apart from React.
import { normalizePath } from '../search/searchRanking';

export const CHANGED_ON_DISK_TITLE = 'Note changed on disk';

/** The choices, in the order the question shows them; closing the question answers the last. */
export const CHANGED_ON_DISK_CHOICES = {
  overwrite: 'Keep mine and overwrite',
  load: 'Load the version on disk',
  copy: 'Save mine as a new note',
  cancel: 'Cancel',
} as const;

export type ChangedOnDiskChoice = keyof typeof CHANGED_ON_DISK_CHOICES;

export const changedOnDiskLabels = (): string[] => Object.values(CHANGED_ON_DISK_CHOICES);

export function changedOnDiskQuestion(relativePath: string): string {
  return `"${relativePath}" was changed on disk by another program, and your edits to it are not saved. Keep your text and write it over the version on disk, load the version on disk instead, or save your text as a new note beside it?`;
}

/** The choice a pressed button stands for; anything else (a closed question, a failed one) is "Cancel". */
export function changedOnDiskChoice(answer: unknown): ChangedOnDiskChoice {
  const found = (Object.keys(CHANGED_ON_DISK_CHOICES) as ChangedOnDiskChoice[]).find((k) => CHANGED_ON_DISK_CHOICES[k] === answer);
  return found ?? 'cancel';
}

export const RELOADED_FROM_DISK = 'This note was changed on disk; it now shows the version on disk.';
export const LOADED_FROM_DISK = 'Loaded the version on disk; your edits were dropped.';
export const NOT_SAVED_CHANGED = 'Not saved: the note was changed on disk. Your edits are still here.';
export const KEPT_EDITS_CHANGED = 'Your edits are kept. The note on disk is different; saving will ask again.';

export const savedAsCopyText = (copyPath: string, originalPath: string) => `Saved your text as "${copyPath}"; "${originalPath}" keeps the version on disk.`;

/** The stem of the new note that takes the user's text: the note's own name with "(my version)". */
export function myVersionStem(name: string): string {
  return `${name.replace(/\.md$/i, '')} (my version)`;
}

/** The folder of a vault-relative path; the empty path for the vault root. */
export function parentFolderOf(relativePath: string): string {
  const path = normalizePath(relativePath);
  const slash = path.lastIndexOf('/');
  return slash < 0 ? '' : path.slice(0, slash);
}

/**
 * Whether a "folder changed" event from the vault watch may concern the open note: every event for
 * this vault does, unless it names the paths that changed and the note is not among them.
 */
export function changeMayConcern(payload: unknown, vaultRoot: string, relativePath: string): boolean {
  const p = payload as { vaultRoot?: unknown; paths?: unknown } | null;
  if (p?.vaultRoot !== vaultRoot) return false;
  if (!Array.isArray(p.paths)) return true;
  const mine = normalizePath(relativePath);
  return p.paths.some((x) => typeof x === 'string' && normalizePath(x) === mine);
}
