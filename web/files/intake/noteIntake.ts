// What may become a note: the size and content rules checked before any body is saved, the kinds of
// outside files the Files workspace imports, and the conversion of a PDF's extracted text into a
// Markdown note. Pure: no DOM, no command calls.

export const richPreviewCharLimit = 50_000;
export const largeNoteNoticeChars = 50_000;
export const confirmNoteChars = 100_000;
export const maxNoteChars = 500_000;

export type NoteIntakeVerdict = { kind: 'allow' } | { kind: 'confirm' | 'block'; message: string };

export type ImportKind = 'markdown' | 'pdf' | 'plain-text' | 'reject';

export const importDialogFilterName = 'Notes (Markdown, text, or PDF)';
export const importDialogExtensions: readonly string[] = Object.freeze(['md', 'txt', 'pdf']);

/** Numbers inside messages follow the web view's locale. */
export function formatCount(n: number): string {
  return n.toLocaleString();
}

function lastSegment(path: string): string {
  const normal = path.replace(/\\/g, '/');
  return normal.slice(normal.lastIndexOf('/') + 1);
}

export function pathExtension(path: string): string {
  const name = lastSegment(path);
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

export function importKindForPath(path: string): ImportKind {
  switch (pathExtension(path)) {
    case 'md':
    case 'markdown':
      return 'markdown';
    case 'pdf':
      return 'pdf';
    case 'txt':
      return 'plain-text';
    default:
      return 'reject';
  }
}

const REFUSALS: { extensions: string[]; text: string }[] = [
  {
    extensions: ['json', 'csv', 'xml'],
    text: 'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.',
  },
  {
    extensions: ['xlsx', 'xls'],
    text: 'Quillstack stores Markdown notes, not spreadsheet files. Copy the text you need into a new note.',
  },
  {
    extensions: ['pptx', 'ppt'],
    text: 'Quillstack stores Markdown notes, not PowerPoint files. Copy slide text into a new note, or export as PDF and use Add file\u2026.',
  },
  {
    extensions: ['docx', 'doc'],
    text: "Quillstack doesn't import Word files directly. Open the document in Word, copy the text, and paste into a new note \u2014 or export as PDF and use Add file\u2026.",
  },
  {
    extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'ico'],
    text: "Quillstack doesn't import image files as notes. Paste the image into a note, or save it in a vault folder and link it with ![](./filename.png).",
  },
];

export function importRefusalMessage(path: string): string {
  const ext = pathExtension(path);
  const known = REFUSALS.find((r) => r.extensions.includes(ext));
  if (known) return known.text;
  const name = lastSegment(path);
  const generic = `Quillstack stores Markdown notes (.md), not .${ext === '' ? '?' : ext} files. Choose a .md, .txt, or .pdf file, or paste text into a new note.`;
  return name === '' ? generic : `${generic} (${name})`;
}

export function importTitleFromPath(path: string): string {
  const title = lastSegment(path)
    .replace(/\.(md|pdf)$/i, '')
    .trim();
  return title === '' ? 'note' : title;
}

export function pdfTitleFromPath(path: string): string {
  const title = lastSegment(path)
    .replace(/\.pdf$/i, '')
    .trim();
  return title === '' ? 'document' : title;
}

export function exceedsPreviewLimit(length: number): boolean {
  return length > richPreviewCharLimit;
}

export function looksLikeRawApiOutput(body: string): boolean {
  const trimmed = body.trim();
  if (!trimmed.startsWith('{') || trimmed.length < 2000) return false;
  const lower = trimmed.toLowerCase();
  if (lower.includes('"answer"') && lower.includes('"sources"')) return true;
  try {
    const parsed: unknown = JSON.parse(trimmed);
    return (
      parsed !== null &&
      typeof parsed === 'object' &&
      !Array.isArray(parsed) &&
      'answer' in parsed &&
      'sources' in parsed &&
      Array.isArray((parsed as { sources: unknown }).sources)
    );
  } catch {
    return false;
  }
}

export function checkNoteIntake(body: string): NoteIntakeVerdict {
  if (body.includes('\u0000')) {
    return { kind: 'block', message: 'This note contains invalid binary content and cannot be saved.' };
  }
  if (looksLikeRawApiOutput(body)) {
    return {
      kind: 'block',
      message: 'This looks like raw API or search output, not a note. Paste only the summary into Quillstack, or use a smaller excerpt.',
    };
  }
  if (body.length > maxNoteChars) return { kind: 'block', message: noteTooLongMessage() };
  if (body.length > confirmNoteChars) {
    return { kind: 'confirm', message: `This note is over ${formatCount(confirmNoteChars)} characters. Save anyway?` };
  }
  return { kind: 'allow' };
}

export function noteTooLongMessage(): string {
  return `This note exceeds the ${formatCount(maxNoteChars)} character limit. Split it into multiple notes.`;
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

/**
 * A body too long to save, cut into parts that each fit: after the last blank line that keeps a
 * part within the limit, else after the last line break, else at the limit itself (never between
 * the two halves of a character outside the BMP). A body within the limit is one part.
 */
export function splitNoteBody(body: string, limit: number = maxNoteChars): string[] {
  const parts: string[] = [];
  let rest = body;
  while (rest.length > limit) {
    const window = rest.slice(0, limit);
    const paragraph = window.lastIndexOf('\n\n');
    const line = window.lastIndexOf('\n');
    let cut = paragraph > 0 ? paragraph + 2 : line > 0 ? line + 1 : limit;
    if (cut === limit && isHighSurrogate(rest.charCodeAt(cut - 1))) cut -= 1;
    parts.push(rest.slice(0, cut));
    rest = rest.slice(cut);
  }
  if (rest !== '' || parts.length === 0) parts.push(rest);
  return parts;
}

export function largeNoteSavedNotice(body: string): string | null {
  if (body.length <= largeNoteNoticeChars || body.length > confirmNoteChars) return null;
  return `This note is very large (${formatCount(body.length)} characters). Preview may be slow, and chat attach has per-file limits.`;
}

const MINOR_WORDS = new Set(['a', 'an', 'the', 'and', 'or', 'of', 'in', 'on', 'at', 'to', 'for', 'by']);

function wordsOf(line: string): string[] {
  return line.split(/\s+/).filter((w) => w !== '');
}

function isTitleCase(line: string): boolean {
  if (line.length < 4 || line.length > 75 || /[.!?]$/.test(line)) return false;
  const words = wordsOf(line);
  if (words.length < 2 || words.length > 14) return false;
  const counting = words.filter((word) => {
    const stripped = word.replace(/^[^A-Za-z0-9]+|[^A-Za-z0-9]+$/g, '');
    return stripped !== '' && (MINOR_WORDS.has(stripped.toLowerCase()) || /^[A-Z0-9]/.test(stripped));
  }).length;
  return counting >= Math.max(2, Math.ceil(0.7 * words.length));
}

/** The heading level a line of extracted PDF text gets, or null when it stays plain text. */
export function pdfLineHeadingLevel(line: string, isFirstNonBlank: boolean, next: string | null): number | null {
  const hashes = /^(#{1,6})\s/.exec(line);
  const nonHeading =
    line.length > 120 ||
    (!hashes &&
      (/^[-*\u2022\u00b7]\s/.test(line) ||
        /^page\s*\d+(\s*of\s*\d+)?$/i.test(line) ||
        /^\d+\s*$/.test(line) ||
        /^https?:\/\//i.test(line) ||
        wordsOf(line).length > 18));
  if (nonHeading) return hashes ? Math.min(6, Math.max(2, hashes[1].length)) : null;
  if (/^(chapter|section|part|appendix)\s+(\d+|[ivxlc]+)[.:\-\s]/i.test(line)) return 2;
  const numbered = /^(\d+(?:\.\d+)*)[.)]\s+\S/.exec(line);
  if (numbered) return Math.min(4, numbered[1].split('.').length + 1);
  if (line.length >= 3 && line.length <= 85 && !/[.!?]$/.test(line) && (line.match(/[A-Za-z]/g) ?? []).length >= 4 && !/[a-z]/.test(line)) {
    return 2;
  }
  const m = next === null ? 0 : next.length;
  const spacingRight = m === 0 || m >= 1.25 * line.length;
  if (isTitleCase(line) && spacingRight && (isFirstNonBlank || m > 0)) return 2;
  if (line.length <= 52 && !/[.!?;,]$/.test(line) && isFirstNonBlank && spacingRight && m >= 40) return 3;
  return null;
}

/** The line pass over extracted PDF text: trimmed lines, guessed headings, at most two blank lines in a row. */
export function pdfTextHeadings(text: string): string {
  const lines = text
    .replace(/\r\n/g, '\n')
    .replace(/\r/g, '\n')
    .split('\n')
    .map((l) => l.trim());
  const nextNonBlank: (string | null)[] = new Array(lines.length).fill(null);
  let below: string | null = null;
  for (let i = lines.length - 1; i >= 0; i--) {
    nextNonBlank[i] = below;
    if (lines[i] !== '') below = lines[i];
  }
  const out: string[] = [];
  let seenNonBlank = false;
  let blankRun = 0;
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    if (line === '') {
      blankRun += 1;
      if (blankRun <= 2) out.push('');
      continue;
    }
    blankRun = 0;
    const level = pdfLineHeadingLevel(line, !seenNonBlank, nextNonBlank[i]);
    seenNonBlank = true;
    out.push(level === null ? line : `${'#'.repeat(level)} ${line.replace(/^#{1,6}\s*/, '')}`);
  }
  return out.join('\n').replace(/\s+$/, '');
}

function comparisonKey(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ')
    .trim();
}

/** Drops the body's first line when it only repeats the note's title. */
export function dropRepeatedTitleLine(body: string, title: string): string {
  const lines = body.split('\n');
  let first = 0;
  while (first < lines.length && lines[first].trim() === '') first++;
  if (first >= lines.length) return body;
  const line = lines[first].trim();
  const heading = /^#{1,6}\s+(.*)$/.exec(line);
  const candidate = heading ? heading[1] : line;
  if (comparisonKey(candidate) !== comparisonKey(title)) return body;
  return lines
    .slice(first + 1)
    .join('\n')
    .replace(/^[\r\n]+/, '');
}

export function pdfTextToMarkdown(path: string, text: string): string {
  const title = pdfTitleFromPath(path);
  const body = dropRepeatedTitleLine(pdfTextHeadings(text), title);
  // The file's name only: the note may be shared, and the folders it came from are the user's own.
  const name = path.replace(/\\/g, '/').split('/').pop() ?? '';
  const footer = `---\n\n*Imported from PDF: \`${name}\`*`;
  return body === '' ? `# ${title}\n\n${footer}` : `# ${title}\n\n${body}\n\n${footer}`;
}
