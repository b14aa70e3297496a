// The note's source view: a CodeMirror view that keeps the text in blocks of lines and draws only
// the lines on screen, so a key typed into a long note costs what a short one does. The page's
// state still holds the note as one string, handed up once per change; the view is written only
// when the text comes from elsewhere (another note, the file read again), and then starts afresh
// with an empty history.
import { useCallback, useLayoutEffect, useRef } from 'react';
import { Annotation, Compartment, EditorState, Prec, Transaction, type Extension } from '@codemirror/state';
import { EditorView, keymap, type Command } from '@codemirror/view';
import { insertNewline, standardKeymap } from '@codemirror/commands';
import { openSearchPanel, search, searchKeymap } from '@codemirror/search';
import type { Edit, EditorSelection } from './editorEdits';
import { changeKindOf, editBetween, EditHistory, type HistoryMove, type RecordedChange, type TextEdit } from './editorHistory';
import { noteEditorPhrases, noteEditorTheme } from './noteEditorTheme';

/** What the view's own key, paste and input handlers pass on to the pane. */
export interface NoteEditorHandlers {
  keydown(event: KeyboardEvent): boolean;
  paste(event: ClipboardEvent): boolean;
}

export interface NoteEditorViewOptions {
  /** Which note the view shows; another one starts the view afresh. */
  noteKey: string | null;
  text: string;
  readOnly: boolean;
  onTextChange(text: string): void;
  handlers: NoteEditorHandlers;
}

// The view's own changes from the history: recorded neither as a step nor as typing.
const fromHistory = Annotation.define<boolean>();

const selectionOf = (state: EditorState): EditorSelection => ({ start: state.selection.main.from, end: state.selection.main.to });

/** The one edit a transaction made: from the first change to the end of the last, as one stretch. */
function editOf(tr: Transaction): TextEdit {
  let fromA = Infinity;
  let toA = 0;
  let fromB = Infinity;
  let toB = 0;
  tr.changes.iterChangedRanges((a0, a1, b0, b1) => {
    fromA = Math.min(fromA, a0);
    toA = Math.max(toA, a1);
    fromB = Math.min(fromB, b0);
    toB = Math.max(toB, b1);
  });
  return { at: fromA, removed: tr.startState.doc.sliceString(fromA, toA), inserted: tr.newDoc.sliceString(fromB, toB) };
}

function changeOf(tr: Transaction): RecordedChange {
  const edit = editOf(tr);
  return {
    edit,
    selectionBefore: selectionOf(tr.startState),
    selectionAfter: selectionOf(tr.state),
    charBefore: edit.at > 0 ? tr.startState.doc.sliceString(edit.at - 1, edit.at) : undefined,
    textBefore: tr.startState.doc,
    textAfter: tr.newDoc,
  };
}

// Enter breaks the line as a text area does, with no indentation carried over.
const enter: Command = (view) => !view.state.readOnly && insertNewline(view);

export function useNoteEditorView({ noteKey, text, readOnly, onTextChange, handlers }: NoteEditorViewOptions) {
  const viewRef = useRef<EditorView | null>(null);
  const history = useRef(new EditHistory());
  // The text the view holds as the page last saw it: what it handed up, or what it was given.
  const shown = useRef<{ noteKey: string | null; text: string } | null>(null);
  const readOnlyPart = useRef(new Compartment());
  const givenRef = useRef({ noteKey, text });
  givenRef.current = { noteKey, text };
  const latest = useRef({ onTextChange, handlers, readOnly });
  latest.current = { onTextChange, handlers, readOnly };

  const stateFor = useCallback((doc: string, caret: { anchor: number; head: number } = { anchor: doc.length, head: doc.length }): EditorState => {
    const extensions: Extension[] = [
      readOnlyPart.current.of(EditorState.readOnly.of(latest.current.readOnly)),
      EditorView.lineWrapping,
      EditorView.contentAttributes.of({ 'aria-label': 'Markdown source', spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' }),
      Prec.highest(
        EditorView.domEventHandlers({
          keydown: (event) => latest.current.handlers.keydown(event),
          paste: (event) => latest.current.handlers.paste(event),
          // The engine's own undo (a context menu, an edit menu) is answered from the editor's history.
          beforeinput: (event) => {
            if (event.inputType !== 'historyUndo' && event.inputType !== 'historyRedo') return false;
            event.preventDefault();
            travelRef.current(event.inputType === 'historyUndo' ? 'undo' : 'redo');
            return true;
          },
        }),
      ),
      keymap.of([{ key: 'Enter', run: enter, shift: enter }, ...standardKeymap, ...searchKeymap]),
      search({ top: true }),
      noteEditorPhrases,
      noteEditorTheme,
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        for (const tr of update.transactions) {
          if (!tr.docChanged || tr.annotation(fromHistory)) continue;
          history.current.record(changeOf(tr), changeKindOf(tr.annotation(Transaction.userEvent)));
        }
        // The one copy of the whole text a change costs: the string the page's state holds.
        const next = update.state.doc.toString();
        shown.current = { noteKey: givenRef.current.noteKey, text: next };
        latest.current.onTextChange(next);
      }),
    ];
    return EditorState.create({ doc, selection: caret, extensions });
  }, []);

  // A step of the history, or a formatting command (a step of its own), made in the view.
  const move = useCallback(({ edit, selection }: HistoryMove, fromHistoryStep: boolean) => {
    const view = viewRef.current;
    if (!view) return;
    view.dispatch({
      changes: { from: edit.at, to: edit.at + edit.removed.length, insert: edit.inserted },
      selection: { anchor: selection.start, head: selection.end },
      scrollIntoView: true,
      annotations: fromHistoryStep ? fromHistory.of(true) : undefined,
      userEvent: fromHistoryStep ? undefined : 'input.format',
    });
    view.focus();
  }, []);

  const travel = useCallback(
    (way: 'undo' | 'redo') => {
      const step = way === 'undo' ? history.current.undo() : history.current.redo();
      if (step) move(step, true);
    },
    [move],
  );
  const travelRef = useRef(travel);
  travelRef.current = travel;

  /** Makes a formatting edit of the whole text and selection as one change of the stretch it touched. */
  const apply = useCallback(
    (edit: Edit) => {
      const view = viewRef.current;
      if (!view || view.state.readOnly) return;
      const before = view.state.doc.toString();
      const selection = selectionOf(view.state);
      const result = edit(before, selection);
      const change = editBetween(before, result.text, Math.min(selection.start, result.selection.start), selection.end);
      move({ edit: change, selection: result.selection }, false);
    },
    [move],
  );

  const attach = useCallback(
    (host: HTMLDivElement | null) => {
      viewRef.current?.destroy();
      viewRef.current = null;
      if (!host) return;
      const given = givenRef.current;
      history.current.clear();
      shown.current = given;
      viewRef.current = new EditorView({ state: stateFor(given.text), parent: host });
    },
    [stateFor],
  );

  // A text from elsewhere, or another note, replaces the view's state with its history. The same
  // note read again from disk keeps the caret and the scroll where the new text still reaches.
  useLayoutEffect(() => {
    const view = viewRef.current;
    if (!view) return;
    const was = shown.current;
    if (was && was.noteKey === noteKey && was.text === text) return;
    history.current.clear();
    shown.current = { noteKey, text };
    const sameNote = was !== null && was.noteKey === noteKey && was.text !== '';
    if (!sameNote) {
      view.setState(stateFor(text));
      return;
    }
    const { anchor, head } = view.state.selection.main;
    const scrollTop = view.scrollDOM.scrollTop;
    view.setState(stateFor(text, { anchor: Math.min(anchor, text.length), head: Math.min(head, text.length) }));
    view.scrollDOM.scrollTop = scrollTop;
  });
  useLayoutEffect(() => {
    viewRef.current?.dispatch({ effects: readOnlyPart.current.reconfigure(EditorState.readOnly.of(readOnly)) });
  }, [readOnly]);

  /** Opens the find panel (or focuses its field when it is open already). */
  const openFind = useCallback(() => {
    const view = viewRef.current;
    if (view) openSearchPanel(view);
  }, []);

  return { attach, apply, travel, openFind, view: () => viewRef.current };
}
