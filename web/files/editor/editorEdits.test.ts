import { describe, expect, it } from 'vitest';
import { EDITS, editorShortcutEdit, editorTextCounts, insertTextEdit, isSaveShortcut, modifierLabel, selectedLines, type EditName } from './editorEdits';

// "|" marks a collapsed caret, "[" and "]" a selection, in both the input and the expected text.
function parse(marked: string) {
  const caret = marked.indexOf('|');
  if (caret >= 0) return { text: marked.replace('|', ''), selection: { start: caret, end: caret } };
  const start = marked.indexOf('[');
  const end = marked.indexOf(']') - 1;
  return { text: marked.replace('[', '').replace(']', ''), selection: { start, end } };
}

function show(text: string, s: { start: number; end: number }) {
  if (s.start === s.end) return text.slice(0, s.start) + '|' + text.slice(s.start);
  return text.slice(0, s.start) + '[' + text.slice(s.start, s.end) + ']' + text.slice(s.end);
}

describe('editor edits', () => {
  it.each<{ edit: EditName; before: string; after: string }>([
    { edit: 'bold', before: 'a|b', after: 'a**|**b' },
    { edit: 'bold', before: 'a[b]', after: 'a**b**|' },
    { edit: 'italic', before: '[x]y', after: '*x*|y' },
    { edit: 'strikethrough', before: '|', after: '~~|~~' },
    { edit: 'inlineCode', before: 'run [npm i] now', after: 'run `npm i`| now' },
    { edit: 'heading2', before: '### Old| title\nnext', after: '## Old title|\nnext' },
    { edit: 'heading2', before: 'a\n|\nb', after: 'a\n## |\nb' },
    { edit: 'heading1', before: 'x\n[plain te]xt', after: 'x\n# plain text|' },
    { edit: 'bulletList', before: '[a\n\n- b]', after: '[- a\n\n- - b]' },
    { edit: 'quote', before: '[a\nb\n]c', after: '[> a\n> b]\nc' },
    { edit: 'quote', before: 'o|ne\ntwo', after: '[> one]\ntwo' },
    { edit: 'numberedList', before: '[x\n\n3. y]', after: '[1. x\n\n2. y]' },
    { edit: 'codeBlock', before: 'a[b]c', after: 'a```\n[b]\n```\nc' },
    { edit: 'codeBlock', before: '|', after: '```\n|\n```\n' },
    { edit: 'typeScriptBlock', before: '[let a]', after: '```ts\n[let a]\n```\n' },
    { edit: 'horizontalRule', before: 'a[b]c', after: 'a\n\n---\n\n|bc' },
    { edit: 'link', before: 'see [site]', after: 'see [site](url)|' },
    { edit: 'link', before: 'see |', after: 'see [text](url)|' },
  ])('$edit: $before', ({ edit, before, after }) => {
    const { text, selection } = parse(before);
    const out = EDITS[edit](text, selection);
    expect(show(out.text, out.selection)).toBe(after);
  });

  it('takes a selection in either order and inserts text in place of it', () => {
    expect(EDITS.bold('abc', { start: 3, end: 1 }).text).toBe('a**bc**');
    const out = insertTextEdit('![Rocket](x)')('a-b', { start: 1, end: 2 });
    expect(show(out.text, out.selection)).toBe('a![Rocket](x)|b');
  });

  it('a selection ending right after a line break leaves the next line out', () => {
    expect(selectedLines('a\nb\nc', 0, 2)).toEqual({ start: 0, end: 1 });
    expect(selectedLines('a\nb\nc', 0, 3)).toEqual({ start: 0, end: 3 });
  });
});

describe('editor shortcuts', () => {
  const press = (over: Partial<Parameters<typeof editorShortcutEdit>[0]>) =>
    editorShortcutEdit({ key: '', code: '', ctrlKey: true, metaKey: false, shiftKey: false, altKey: false, ...over });

  it.each([
    { name: 'Ctrl+B', over: { key: 'b' }, edit: 'bold' },
    { name: 'Ctrl+Shift+B', over: { key: 'B', shiftKey: true }, edit: 'bold' },
    { name: 'Cmd+I', over: { key: 'i', ctrlKey: false, metaKey: true }, edit: 'italic' },
    { name: 'Ctrl+Alt+K', over: { key: 'k', altKey: true }, edit: 'link' },
    { name: 'Ctrl+Shift+X', over: { key: 'X', shiftKey: true }, edit: 'strikethrough' },
    { name: 'Ctrl+X', over: { key: 'x' }, edit: null },
    { name: 'Ctrl+`', over: { key: '`', code: 'Backquote' }, edit: 'inlineCode' },
    { name: 'Ctrl+Shift+`', over: { key: '~', code: 'Backquote', shiftKey: true }, edit: null },
    { name: 'Ctrl+Shift+2', over: { key: '@', code: 'Digit2', shiftKey: true }, edit: 'heading2' },
    { name: 'Ctrl+2', over: { key: '2', code: 'Digit2' }, edit: null },
    { name: 'Ctrl+Shift+8', over: { key: '*', code: 'Digit8', shiftKey: true }, edit: 'bulletList' },
    { name: 'Ctrl+Shift+7', over: { key: '&', code: 'Digit7', shiftKey: true }, edit: 'numberedList' },
    { name: 'Ctrl+Shift+9', over: { key: '(', code: 'Digit9', shiftKey: true }, edit: 'quote' },
    { name: 'Ctrl+Shift+-', over: { key: '_', code: 'Minus', shiftKey: true }, edit: 'horizontalRule' },
    { name: 'Ctrl+Shift+Alt+-', over: { key: '_', code: 'Minus', shiftKey: true, altKey: true }, edit: null },
    { name: 'Ctrl+Alt+C', over: { key: 'c', code: 'KeyC', altKey: true }, edit: 'codeBlock' },
    { name: 'B alone', over: { key: 'b', ctrlKey: false }, edit: null },
    { name: 'already handled', over: { key: 'b', defaultPrevented: true }, edit: null },
  ])('$name', ({ over, edit }) => {
    expect(press(over)).toBe(edit);
  });

  it.each([
    { key: 's', ctrlKey: true, metaKey: false, shiftKey: false, save: true },
    { key: 's', ctrlKey: false, metaKey: true, shiftKey: false, save: true },
    // Caps Lock on: the letter comes upper case with no Shift held.
    { key: 'S', ctrlKey: true, metaKey: false, shiftKey: false, save: true },
    { key: 'S', ctrlKey: true, metaKey: false, shiftKey: true, save: false },
    // Caps Lock and Shift together give the lower-case letter, still Ctrl+Shift+S.
    { key: 's', ctrlKey: true, metaKey: false, shiftKey: true, save: false },
    { key: 's', ctrlKey: false, metaKey: false, shiftKey: false, save: false },
  ])('save shortcut $key ctrl=$ctrlKey meta=$metaKey shift=$shiftKey', ({ save, ...e }) => {
    expect(isSaveShortcut(e)).toBe(save);
  });

  it.each([
    { platform: 'MacIntel', label: '\u2318' },
    { platform: 'iPad', label: '\u2318' },
    { platform: 'Linux x86_64', label: 'Ctrl' },
    { platform: undefined, label: 'Ctrl' },
  ])('modifier label on $platform', ({ platform, label }) => {
    expect(modifierLabel(platform)).toBe(label);
  });
});

describe('footer counts', () => {
  it.each([
    { text: '', counts: { lines: 1, words: 0, characters: 0 } },
    { text: 'a\r\nb\rc', counts: { lines: 3, words: 3, characters: 6 } },
    { text: '  two  words \n', counts: { lines: 2, words: 2, characters: 14 } },
    { text: '   ', counts: { lines: 1, words: 0, characters: 3 } },
    { text: 'é😀', counts: { lines: 1, words: 1, characters: 3 } },
    { text: 'a\u00a0b\u3000c\td\n\n', counts: { lines: 3, words: 4, characters: 9 } },
    { text: '\r\n\r\n', counts: { lines: 3, words: 0, characters: 4 } },
    { text: '\n\rx', counts: { lines: 3, words: 1, characters: 3 } },
  ])('$text', ({ text, counts }) => {
    expect(editorTextCounts(text)).toEqual(counts);
  });
});
