// The note editor's formatting edits as pure functions of the text and the selection, shared by
// the toolbar, the keyboard shortcuts and the paste handler.

export interface EditorSelection {
  start: number;
  end: number;
}

export interface EditResult {
  text: string;
  selection: EditorSelection;
}

export type Edit = (text: string, selection: EditorSelection) => EditResult;

function ordered(text: string, s: EditorSelection): [number, number] {
  const clamp = (n: number) => Math.max(0, Math.min(text.length, n));
  const a = clamp(Math.min(s.start, s.end));
  const b = clamp(Math.max(s.start, s.end));
  return [a, b];
}

/** The line around an offset: from after the last "\n" before it to the next "\n" at or after it. */
export function lineRangeAt(text: string, offset: number): EditorSelection {
  const at = Math.max(0, Math.min(text.length, offset));
  const start = text.lastIndexOf('\n', at - 1) + 1;
  const nl = text.indexOf('\n', at);
  return { start, end: nl < 0 ? text.length : nl };
}

/** The block of whole lines a selection touches; one that ends right after a line break leaves the next line out. */
export function selectedLines(text: string, a: number, b: number): EditorSelection {
  const first = lineRangeAt(text, a);
  const last = lineRangeAt(text, Math.max(a, b - 1));
  return { start: first.start, end: last.end };
}

function collapsed(at: number): EditorSelection {
  return { start: at, end: at };
}

export function wrapSelection(open: string, close: string = open): Edit {
  return (text, s) => {
    const [a, b] = ordered(text, s);
    const inner = text.slice(a, b);
    const next = text.slice(0, a) + open + inner + close + text.slice(b);
    const caret = a === b ? a + open.length : a + open.length + inner.length + close.length;
    return { text: next, selection: collapsed(caret) };
  };
}

export function headingEdit(prefix: '#' | '##' | '###'): Edit {
  return (text, s) => {
    const [a] = ordered(text, s);
    const line = lineRangeAt(text, a);
    const content = text.slice(line.start, line.end).replace(/^#{1,6}\s+/, '');
    const replaced = `${prefix} ${content}`;
    const next = text.slice(0, line.start) + replaced + text.slice(line.end);
    return { text: next, selection: collapsed(line.start + replaced.length) };
  };
}

function mapLines(map: (line: string, index: number) => string): Edit {
  return (text, s) => {
    const [a, b] = ordered(text, s);
    const block = selectedLines(text, a, b);
    let counted = 0;
    const changed = text
      .slice(block.start, block.end)
      .split('\n')
      .map((line) => (line === '' ? line : map(line, counted++)))
      .join('\n');
    const next = text.slice(0, block.start) + changed + text.slice(block.end);
    return { text: next, selection: { start: block.start, end: block.start + changed.length } };
  };
}

export function linePrefixEdit(prefix: '- ' | '> '): Edit {
  return mapLines((line) => prefix + line);
}

export const numberedListEdit: Edit = mapLines((line, i) => `${i + 1}. ${line.replace(/^\d+\.\s*/, '')}`);

export function codeBlockEdit(language = ''): Edit {
  return (text, s) => {
    const [a, b] = ordered(text, s);
    const inner = text.slice(a, b);
    const opening = '```' + language + '\n';
    const block = opening + inner + '\n```\n';
    const next = text.slice(0, a) + block + text.slice(b);
    const innerStart = a + opening.length;
    return { text: next, selection: { start: innerStart, end: innerStart + inner.length } };
  };
}

export const horizontalRuleEdit: Edit = (text, s) => {
  const [a] = ordered(text, s);
  const rule = '\n\n---\n\n';
  return { text: text.slice(0, a) + rule + text.slice(a), selection: collapsed(a + rule.length) };
};

export function insertTextEdit(insert: string): Edit {
  return (text, s) => {
    const [a, b] = ordered(text, s);
    return { text: text.slice(0, a) + insert + text.slice(b), selection: collapsed(a + insert.length) };
  };
}

export const linkEdit: Edit = (text, s) => {
  const [a, b] = ordered(text, s);
  const label = a === b ? 'text' : text.slice(a, b);
  return insertTextEdit(`[${label}](url)`)(text, s);
};

export const EDITS = {
  bold: wrapSelection('**'),
  italic: wrapSelection('*'),
  strikethrough: wrapSelection('~~'),
  inlineCode: wrapSelection('`'),
  heading1: headingEdit('#'),
  heading2: headingEdit('##'),
  heading3: headingEdit('###'),
  bulletList: linePrefixEdit('- '),
  numberedList: numberedListEdit,
  quote: linePrefixEdit('> '),
  codeBlock: codeBlockEdit(''),
  typeScriptBlock: codeBlockEdit('ts'),
  link: linkEdit,
  horizontalRule: horizontalRuleEdit,
} as const;

export type EditName = keyof typeof EDITS;

/** The keys of a key-down event the shortcuts look at. */
export interface ShortcutKey {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  defaultPrevented?: boolean;
}

/** The edit a key press in the editor stands for, or null when the editor keeps the key. */
export function editorShortcutEdit(e: ShortcutKey): EditName | null {
  if (e.defaultPrevented || !(e.ctrlKey || e.metaKey)) return null;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (e.shiftKey && key === 'x') return 'strikethrough';
  if (key === 'b') return 'bold';
  if (key === 'i') return 'italic';
  if (key === 'k') return 'link';
  if (e.code === 'Backquote' && !e.shiftKey) return 'inlineCode';
  if (e.shiftKey) {
    const byCode: Record<string, EditName> = {
      Digit1: 'heading1',
      Digit2: 'heading2',
      Digit3: 'heading3',
      Digit8: 'bulletList',
      Digit7: 'numberedList',
      Digit9: 'quote',
    };
    if (byCode[e.code]) return byCode[e.code];
    if (e.code === 'Minus' && !e.altKey) return 'horizontalRule';
  }
  if (e.altKey && key === 'c') return 'codeBlock';
  return null;
}

/**
 * The window's save shortcut: Ctrl or Cmd with "s" and no Shift. Caps Lock turns the key into "S"
 * without Shift held, and must not stop a save, so the letter is compared in lower case; Shift is
 * what keeps Ctrl+Shift+S apart.
 */
export function isSaveShortcut(e: Pick<ShortcutKey, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey'>): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && e.key.toLowerCase() === 's';
}

/** Find in the note: Ctrl or Cmd with "f" in either case (Caps Lock) and no Shift or Alt. */
export function isFindShortcut(e: Pick<ShortcutKey, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  return (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'f';
}

export interface TextCounts {
  lines: number;
  words: number;
  characters: number;
}

// The white space of `\s` (and of `trim`), by code unit.
function isWhiteSpace(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 || c === 0x1680 || (c >= 0x2000 && c <= 0x200a) || c === 0x2028 || c === 0x2029 || c === 0x202f || c === 0x205f || c === 0x3000 || c === 0xfeff
  );
}

/**
 * Lines (pieces between CR LF, CR or LF; one for an empty text), words (runs of non-space
 * characters) and characters (UTF-16 code units), in one pass that makes no copy of the text.
 */
export function editorTextCounts(text: string): TextCounts {
  let breaks = 0;
  let words = 0;
  let inWord = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x0a || (c === 0x0d && text.charCodeAt(i + 1) !== 0x0a)) breaks++;
    const space = isWhiteSpace(c);
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return { lines: breaks + 1, words, characters: text.length };
}

/** "⌘" on Apple platforms, else "Ctrl" (also without a navigator). */
export function modifierLabel(platform: string | undefined = typeof navigator === 'undefined' ? undefined : navigator.platform): string {
  return platform && /mac|iphone|ipod|ipad/i.test(platform) ? '\u2318' : 'Ctrl';
}
