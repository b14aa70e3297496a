// The note as Markdown source: the formatting toolbar over the source view, the editor's own
// shortcuts and history keys, find and replace, and a paste of formatted text turned into Markdown.
import { useCallback, useRef } from 'react';
import { EDITS, editorShortcutEdit, insertTextEdit, type EditName } from './editorEdits';
import { historyShortcut } from './editorHistory';
import { pasteAsMarkdownSoon } from './lazyPasteAsMarkdown';
import { MarkdownToolbar } from './MarkdownToolbar';
import { useFindShortcut } from './useFindShortcut';
import { useNoteEditorView, type NoteEditorHandlers } from './useNoteEditorView';

export interface NoteSourceEditorProps {
  noteKey: string | null;
  text: string;
  /** The note is shown but takes no edits. */
  readOnly: boolean;
  modifier: string;
  onTextChange(text: string): void;
}

export function NoteSourceEditor({ noteKey, text, readOnly, modifier, onTextChange }: NoteSourceEditorProps) {
  const handlers = useRef<NoteEditorHandlers>({ keydown: () => false, paste: () => false });
  const editor = useNoteEditorView({ noteKey, text, readOnly, onTextChange, handlers: handlers.current });
  const { apply, travel, attach, openFind } = editor;
  const applyNamed = useCallback((name: EditName) => apply(EDITS[name]), [apply]);
  const shownNote = useRef(noteKey);
  shownNote.current = noteKey;
  const host = useRef<HTMLDivElement | null>(null);
  const attachHost = useCallback(
    (element: HTMLDivElement | null) => {
      host.current = element;
      attach(element);
    },
    [attach],
  );
  useFindShortcut(host, openFind);

  handlers.current.keydown = (e) => {
    if (readOnly) return false;
    const way = historyShortcut(e);
    if (way) {
      e.preventDefault();
      travel(way);
      return true;
    }
    const name = editorShortcutEdit(e);
    if (!name) return false;
    e.preventDefault();
    applyNamed(name);
    return true;
  };
  handlers.current.paste = (e) => {
    if (readOnly || !e.clipboardData) return false;
    const markdown = pasteAsMarkdownSoon(e.clipboardData.getData('text/html'), e.clipboardData.getData('text/plain'));
    if (markdown === null) return false;
    e.preventDefault();
    if (typeof markdown === 'string') {
      apply(insertTextEdit(markdown));
      return true;
    }
    // The converter was still on its way: the text goes where the paste was made, unless the
    // editor shows another note by then.
    const view = editor.view();
    const pastedInto = noteKey;
    void markdown.then((converted) => {
      if (converted !== '' && editor.view() === view && shownNote.current === pastedInto) apply(insertTextEdit(converted));
    });
    return true;
  };

  return (
    <>
      {readOnly ? null : <MarkdownToolbar modifier={modifier} onEdit={applyNamed} onInsert={(inserted) => apply(insertTextEdit(inserted))} />}
      <div className="qv-editor-text" ref={attachHost} />
    </>
  );
}
