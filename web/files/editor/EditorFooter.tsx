// Counts of the note body under the editor, with the shortcut legend.
import { editorTextCounts } from './editorEdits';

export function EditorFooter({ text, modifier }: { text: string; modifier: string }) {
  const { lines, words, characters } = editorTextCounts(text);
  const m = modifier;
  return (
    <footer className="qv-editor-footer">
      <div className="qv-editor-counts" aria-live="polite">
        {lines} lines · {words} words · {characters} characters
      </div>
      <div className="qv-editor-legend qv-muted">
        {m}+B bold · {m}+I italic · {m}+Shift+X strikethrough · {m}+K link · {m} + <kbd className="qv-keycap">`</kbd> inline code ·{' '}
        {m}+Shift+1–3 headings · {m}+Shift+8 bullets · {m}+Shift+7 numbered · {m}+Shift+9 quote · {m}+Shift+− rule · {m}+Alt+C block ·{' '}
        {m}+S save
      </div>
    </footer>
  );
}
