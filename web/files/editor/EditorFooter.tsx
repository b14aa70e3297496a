// Counts of the note body under the editor, and under the source view of a note that takes edits
// the shortcut legend, folded away until asked for. Counting a long note takes
// a pass over all of it, so while the note is typed in the counts follow once typing pauses, and
// only then are they announced; a note just opened is counted at once.
import { ChevronDown, ChevronRight } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { editorTextCounts, type TextCounts } from './editorEdits';

export const COUNTS_PAUSE_MS = 500;

interface Counted {
  noteKey: string | null;
  text: string;
  counts: TextCounts;
}

export interface EditorFooterProps {
  text: string;
  noteKey: string | null;
  modifier: string;
  /** The shortcut legend's fold, where the shortcuts apply; without it there is no legend. */
  legend?: { open: boolean; onToggle(): void };
}

export function EditorFooter({ text, noteKey, modifier, legend }: EditorFooterProps) {
  const legendId = useId();
  const [counted, setCounted] = useState<Counted>(() => ({ noteKey, text, counts: editorTextCounts(text) }));
  let shown = counted;
  if (counted.noteKey !== noteKey) {
    shown = { noteKey, text, counts: editorTextCounts(text) };
    setCounted(shown);
  }
  useEffect(() => {
    if (counted.text === text) return;
    const timer = setTimeout(() => setCounted({ noteKey, text, counts: editorTextCounts(text) }), COUNTS_PAUSE_MS);
    return () => clearTimeout(timer);
  }, [counted.text, text, noteKey]);
  const { lines, words, characters } = shown.counts;
  const m = modifier;
  return (
    <footer className="qv-editor-footer">
      <div className="qv-editor-footer-line">
        <div className="qv-editor-counts" aria-live="polite">
          {lines} lines · {words} words · {characters} characters
        </div>
        {legend ? (
          <button type="button" className="qv-legend-toggle" aria-expanded={legend.open} aria-controls={legendId} onClick={legend.onToggle}>
            {legend.open ? <ChevronDown size={13} aria-hidden="true" /> : <ChevronRight size={13} aria-hidden="true" />}
            Keyboard shortcuts
          </button>
        ) : null}
      </div>
      {legend?.open ? (
        <div className="qv-editor-legend qv-muted" id={legendId}>
          {m}+B bold · {m}+I italic · {m}+Shift+X strikethrough · {m}+K link · {m} + <kbd className="qv-keycap">`</kbd> inline code · {m}+Shift+1–3 headings ·{' '}
          {m}+Shift+8 bullets · {m}+Shift+7 numbered · {m}+Shift+9 quote · {m}+Shift+− rule · {m}+Alt+C block · {m}+S save
        </div>
      ) : null}
    </footer>
  );
}
