import { describe, expect, it } from 'vitest';
import { EDITS } from './editorEdits';
import { EditHistory, guessChangeKind, historyShortcut, type EditorSnapshot } from './editorHistory';

const at = (text: string, start = text.length, end = start): EditorSnapshot => ({ text, selection: { start, end } });

/** Types `typed` at the caret of `from`, one character at a time, as the text area reports it. */
function type(history: EditHistory, from: EditorSnapshot, typed: string): EditorSnapshot {
  let now = from;
  for (const ch of typed) {
    const { start, end } = now.selection;
    const next = at(now.text.slice(0, start) + ch + now.text.slice(end), start + 1);
    history.record(now, next, 'typing');
    now = next;
  }
  return now;
}

describe('EditHistory', () => {
  it('undoes typing a word at a time, the space before a word staying with the word before', () => {
    const history = new EditHistory();
    type(history, at(''), 'alpha beta  gamma');
    expect(history.undo()).toEqual(at('alpha beta  '));
    expect(history.undo()).toEqual(at('alpha '));
    expect(history.undo()).toEqual(at(''));
    expect(history.undo()).toBeNull();
    expect(history.redo()).toEqual(at('alpha '));
    expect(history.redo()).toEqual(at('alpha beta  '));
    expect(history.redo()).toEqual(at('alpha beta  gamma'));
    expect(history.redo()).toBeNull();
  });

  it('starts a new step where the caret moved, and a change after an undo drops the redo', () => {
    const history = new EditHistory();
    const typed = type(history, at(''), 'ab');
    type(history, at(typed.text, 0), 'x');
    expect(history.undo()).toEqual(at('ab', 0));
    expect(history.undo()).toEqual(at(''));
    expect(history.redo()).toEqual(at('ab'));
    history.record(at('ab'), at('abc'), 'typing');
    expect(history.redo()).toBeNull();
    expect(history.undo()).toEqual(at('ab'));
  });

  it('gives back the text and the selection before a command, as one step between typed words', () => {
    const history = new EditHistory();
    const typed = type(history, at(''), 'make bold');
    const selected = at(typed.text, 5, 9);
    const bolded = EDITS.bold(selected.text, selected.selection);
    history.record(selected, bolded, 'command');
    type(history, bolded, 'x');
    expect(history.undo()).toEqual(bolded);
    expect(history.undo()).toEqual(selected);
    expect(history.redo()).toEqual(bolded);
  });

  it('takes a run of deletions back at once and never records a change that changed nothing', () => {
    const history = new EditHistory();
    history.record(at('abc'), at('ab'), 'deleting');
    history.record(at('ab'), at('a'), 'deleting');
    history.record(at('a'), at('a'), 'command');
    expect(history.undo()).toEqual(at('abc'));
    expect(history.undo()).toBeNull();
  });
});

describe('history keys and change kinds', () => {
  const key = (key: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; altKey: boolean }> = {}) => ({
    key,
    code: '',
    ctrlKey: false,
    metaKey: false,
    shiftKey: false,
    altKey: false,
    ...mods,
  });
  it.each([
    [key('z', { ctrlKey: true }), 'undo'],
    [key('Z', { ctrlKey: true, shiftKey: true }), 'redo'],
    [key('y', { ctrlKey: true }), 'redo'],
    [key('z', { metaKey: true }), 'undo'],
    [key('z'), null],
    [key('z', { ctrlKey: true, altKey: true }), null],
    [key('Y', { ctrlKey: true, shiftKey: true }), null],
  ])('%o gives %s', (e, want) => expect(historyShortcut(e)).toBe(want));

  it('guesses typing and deleting without an input event', () => {
    expect(guessChangeKind(at('ab', 1), at('axb', 2))).toBe('typing');
    expect(guessChangeKind(at('ab', 2), at('a', 1))).toBe('deleting');
    expect(guessChangeKind(at('ab', 0, 2), at('x', 1))).toBe('command');
  });
});
