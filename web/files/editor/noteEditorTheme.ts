// The source view's look, from the app's colour and font variables, so it follows both themes as
// a text field does. The find panel takes the look of the app's own fields and buttons, and its
// labels are written as the rest of the app writes them.
import { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

const field = {
  fontFamily: 'var(--qv-font-sans)',
  fontSize: '0.8125rem',
  lineHeight: '1.25',
  color: 'var(--qv-text)',
  backgroundColor: 'var(--qv-surface)',
  border: '1px solid var(--qv-border-subtle)',
  borderRadius: '0.5rem',
  padding: '0.25rem 0.5rem',
  backgroundImage: 'none',
};

export const noteEditorTheme = EditorView.theme({
  '&': { color: 'var(--qv-text)', backgroundColor: 'transparent', fontSize: '0.8125rem' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: 'var(--qv-font-mono)', lineHeight: '1.55', overflow: 'auto' },
  '.cm-content': { padding: '0.625rem 0', caretColor: 'var(--qv-text)' },
  '.cm-line': { padding: '0 0.625rem' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--qv-text)' },
  '&.cm-focused .cm-selectionBackground, .cm-selectionBackground, .cm-content ::selection': {
    backgroundColor: 'color-mix(in srgb, var(--qv-brand) 30%, transparent)',
  },
  '.cm-panels, .cm-panels.cm-panels-top': {
    backgroundColor: 'var(--qv-surface-muted)',
    color: 'var(--qv-text)',
    borderBottom: '1px solid var(--qv-border-subtle)',
  },
  '.cm-panel.cm-search': {
    fontFamily: 'var(--qv-font-sans)',
    padding: '0.25rem 2rem 0.25rem 0.625rem',
  },
  '.cm-panel.cm-search input, .cm-panel.cm-search button, .cm-panel.cm-search label': { margin: '0.1875rem 0.375rem 0.1875rem 0', verticalAlign: 'middle' },
  '.cm-panel.cm-search label': { fontSize: '0.75rem', color: 'var(--qv-text-muted)', display: 'inline-flex', alignItems: 'center', gap: '0.25rem' },
  '.cm-panel.cm-search input[type=checkbox]': { accentColor: 'var(--qv-brand-strong)', margin: '0' },
  '.cm-textfield': { ...field, minWidth: '12rem' },
  '.cm-textfield:focus': {
    outline: 'none',
    borderColor: 'var(--qv-brand-strong)',
    boxShadow: '0 0 0 2px color-mix(in srgb, var(--qv-brand-strong) 25%, transparent)',
  },
  '.cm-textfield::placeholder': { color: 'var(--qv-text-subtle)' },
  '.cm-button': { ...field, border: '1px solid var(--qv-border)', backgroundColor: 'var(--qv-surface-muted)', cursor: 'pointer' },
  '.cm-button:hover': { backgroundColor: 'var(--qv-surface-hover)' },
  '.cm-button:active': { backgroundImage: 'none' },
  '.cm-panel.cm-search [name=close]': {
    position: 'absolute',
    top: '0.375rem',
    right: '0.5rem',
    width: '1.5rem',
    height: '1.5rem',
    borderRadius: '0.375rem',
    color: 'var(--qv-text-muted)',
    fontSize: '1rem',
    lineHeight: '1',
    cursor: 'pointer',
  },
  '.cm-panel.cm-search [name=close]:hover': { backgroundColor: 'var(--qv-surface-hover)', color: 'var(--qv-text)' },
  '.cm-searchMatch': {
    backgroundColor: 'color-mix(in srgb, var(--qv-warning) 35%, transparent)',
    borderRadius: '2px',
  },
  '.cm-searchMatch.cm-searchMatch-selected': {
    backgroundColor: 'color-mix(in srgb, var(--qv-brand-strong) 45%, transparent)',
    outline: '1px solid var(--qv-brand-strong)',
  },
});

/** The find panel's labels in the app's own wording. */
export const noteEditorPhrases = EditorState.phrases.of({
  Find: 'Find in note',
  Replace: 'Replace with',
  next: 'Next',
  previous: 'Previous',
  all: 'Select all',
  'match case': 'Match case',
  regexp: 'Regular expression',
  'by word': 'Whole word',
  replace: 'Replace',
  'replace all': 'Replace all',
  close: 'Close find',
});
