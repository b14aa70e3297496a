// The note editor's own undo history. The text area's value belongs to the page's state, and the
// web views keep their native history differently (WebKitGTK keeps none for it), so the editor
// records every change itself: typing in word-sized steps, deleting in runs, and a formatting
// command, a paste or a cut as one step that gives back the text and the selection it found.
import type { EditorSelection, ShortcutKey } from './editorEdits';

export interface EditorSnapshot {
  text: string;
  selection: EditorSelection;
}

/** typing: characters typed one after the other; deleting: Backspace or Delete; command: anything else. */
export type ChangeKind = 'typing' | 'deleting' | 'command';

interface Step {
  before: EditorSnapshot;
  after: EditorSnapshot;
  kind: ChangeKind;
  /** Later changes of the same kind may still join it. */
  open: boolean;
}

const STEP_LIMIT = 500;

const isSpace = (ch: string | undefined) => ch !== undefined && /\s/.test(ch);

function sameSelection(a: EditorSelection, b: EditorSelection): boolean {
  return a.start === b.start && a.end === b.end;
}

// A typed character joins the step before it unless it starts a new word, so undo takes back the
// last word with the space that ended the word before it kept.
function joinsTyping(before: EditorSnapshot, after: EditorSnapshot): boolean {
  if (before.selection.start !== before.selection.end) return false;
  const at = before.selection.start;
  const inserted = after.text.slice(at, after.selection.start);
  if (inserted === '') return false;
  const startsWord = !isSpace(inserted[0]) && isSpace(before.text[at - 1]);
  return !startsWord;
}

export class EditHistory {
  private undoSteps: Step[] = [];
  private redoSteps: Step[] = [];

  /** Records a change the user made; a change that leaves the text as it was is no step. */
  record(before: EditorSnapshot, after: EditorSnapshot, kind: ChangeKind): void {
    if (before.text === after.text) return;
    this.redoSteps = [];
    const last = this.undoSteps.at(-1);
    const continues =
      last !== undefined &&
      last.open &&
      last.kind === kind &&
      last.after.text === before.text &&
      sameSelection(last.after.selection, before.selection) &&
      (kind !== 'typing' || joinsTyping(before, after));
    if (continues) {
      last.after = after;
      return;
    }
    this.undoSteps.push({ before, after, kind, open: kind !== 'command' });
    if (this.undoSteps.length > STEP_LIMIT) this.undoSteps.shift();
  }

  /** The text and selection before the last step, or null when there is nothing to undo. */
  undo(): EditorSnapshot | null {
    const step = this.undoSteps.pop();
    if (!step) return null;
    step.open = false;
    this.redoSteps.push(step);
    return step.before;
  }

  /** The text and selection after the step undone last, or null when there is nothing to redo. */
  redo(): EditorSnapshot | null {
    const step = this.redoSteps.pop();
    if (!step) return null;
    this.undoSteps.push(step);
    return step.after;
  }

  /** Ends the step being typed, so the next change starts a new one. */
  close(): void {
    const last = this.undoSteps.at(-1);
    if (last) last.open = false;
  }

  clear(): void {
    this.undoSteps = [];
    this.redoSteps = [];
  }
}

/** What a key press of the text area asks of the history: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo. */
export function historyShortcut(e: ShortcutKey): 'undo' | 'redo' | null {
  if (e.defaultPrevented || !(e.ctrlKey || e.metaKey) || e.altKey) return null;
  const key = e.key.toLowerCase();
  if (key === 'z') return e.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && !e.shiftKey) return 'redo';
  return null;
}

/** The kind of change an input event of the text area makes (its `inputType`). */
export function changeKindOf(inputType: string | undefined): ChangeKind {
  if (inputType === 'insertText' || inputType === 'insertLineBreak' || inputType === 'insertCompositionText') return 'typing';
  if (inputType === 'deleteContentBackward' || inputType === 'deleteContentForward') return 'deleting';
  return 'command';
}

/** The kind of a change seen without its input event: one character typed or taken away, or else a command. */
export function guessChangeKind(before: EditorSnapshot, after: EditorSnapshot): ChangeKind {
  const grown = after.text.length - before.text.length;
  if (grown === 1 && after.selection.start === after.selection.end && after.selection.start === before.selection.start + 1) return 'typing';
  if (grown === -1 && before.selection.start === before.selection.end) return 'deleting';
  return 'command';
}
