// Which outside files a drop or a paste brings in, and the messages the workspace shows about
// them. Pure: the workspace runs the commands.
import { importKindForPath, importRefusalMessage, importTitleFromPath } from '../intake/noteIntake';

export interface SortedDrop {
  markdown: string[];
  pdf: string[];
  text: string[];
  refused: string[];
}

export interface DropPlan extends SortedDrop {
  /** The error line to show, or null. */
  error: string | null;
  /** True when nothing may be imported. */
  stop: boolean;
}

export const DROP_NOTHING_USABLE = 'Drop Markdown (.md), plain text (.txt), or PDF (.pdf) files to import.';
export const DROP_ONE_TEXT_FILE = 'Drop one .txt file at a time so you can set category and tags in Save.';
export const NO_MARKDOWN_IMPORTED = 'No Markdown files were imported (check file types and paths).';
export const NO_MARKDOWN_PASTED = 'No Markdown files were imported from clipboard.';
export const PDF_QUEUE_BUSY_DROP = 'Finish or cancel the current PDF import before dropping more PDFs.';
export const PDF_QUEUE_BUSY_ADD = 'Finish or cancel the current PDF import before choosing another PDF.';

export function sortDroppedPaths(paths: readonly string[]): SortedDrop {
  const out: SortedDrop = { markdown: [], pdf: [], text: [], refused: [] };
  const seen = new Set<string>();
  for (const raw of paths) {
    const path = raw.trim();
    if (path === '' || seen.has(path)) continue;
    seen.add(path);
    const kind = importKindForPath(path);
    if (kind === 'markdown') out.markdown.push(path);
    else if (kind === 'pdf') out.pdf.push(path);
    else if (kind === 'plain-text') out.text.push(path);
    else out.refused.push(path);
  }
  return out;
}

export function planDrop(paths: readonly string[]): DropPlan {
  const sorted = sortDroppedPaths(paths);
  const usable = sorted.markdown.length + sorted.pdf.length + sorted.text.length;
  if (usable === 0) {
    const error = sorted.refused.length > 0 ? importRefusalMessage(sorted.refused[0]) : DROP_NOTHING_USABLE;
    return { ...sorted, error, stop: true };
  }
  if (sorted.text.length > 1) return { ...sorted, error: DROP_ONE_TEXT_FILE, stop: true };
  let error: string | null = null;
  if (sorted.refused.length > 0) {
    error = importRefusalMessage(sorted.refused[0]);
    if (sorted.refused.length > 1) error += ` (${sorted.refused.length - 1} other unsupported file(s) skipped.)`;
  }
  return { ...sorted, error, stop: false };
}

/** The import limit of the back end's file imports, applied to files dropped in a browser tab too. */
export const IMPORT_SIZE_LIMIT_BYTES = 2_097_152;

export function importTooLargeMessage(name: string): string {
  return `“${name}” is larger than the 2 MB import limit.`;
}

/** A PDF dropped in a browser tab goes to the host as its bytes, which the host takes up to this size. */
export const DROPPED_PDF_SIZE_LIMIT_BYTES = 32 * 1024 * 1024;

export function droppedPdfTooLargeMessage(name: string): string {
  return `“${name}” is larger than the 32 MB limit for a dropped PDF. Use Add file… to import it.`;
}

export function importedMarkdownStatus(count: number): string {
  return count === 1 ? 'Imported 1 Markdown file.' : `Imported ${count} Markdown files.`;
}

export function pastedMarkdownStatus(count: number): string {
  return count === 1 ? 'Pasted 1 Markdown file from clipboard.' : `Pasted ${count} Markdown files from clipboard.`;
}

/** The title a text file is offered under: its name without ".md", ".pdf" and then ".txt". */
export function textImportTitle(path: string): string {
  return importTitleFromPath(path).replace(/\.txt$/i, '');
}

export function isMarkdownFileName(name: string): boolean {
  return name.toLowerCase().endsWith('.md');
}
