// Find in the rendered note: Ctrl+F opens a bar over the preview that marks every match of the
// typed text, steps through them with Enter and Shift+Enter (or its buttons) and closes with
// Escape. The marks are highlights laid over the text, so the rendered note is never rewritten,
// and they follow the note as it is drawn or edited.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { ChevronDown, ChevronUp, X } from 'lucide-react';
import { useFindShortcut } from '../editor/useFindShortcut';
import { bringIntoView, clearMatches, findTextRanges, showMatches } from './findInRendered';

export interface PreviewFindBarProps {
  /** The rendered note to search in. */
  host: RefObject<HTMLElement | null>;
  /** The box that scrolls the rendered note. */
  scroller: RefObject<HTMLElement | null>;
}

export function matchCountText(count: number, current: number): string {
  if (count === 0) return 'No matches';
  return `${current + 1} of ${count}`;
}

export function PreviewFindBar({ host, scroller }: PreviewFindBarProps) {
  const [open, setOpen] = useState(false);
  const [query, setQuery] = useState('');
  const [ranges, setRanges] = useState<Range[]>([]);
  const [current, setCurrent] = useState(0);
  const field = useRef<HTMLInputElement>(null);

  useFindShortcut(host, () => {
    setOpen(true);
    field.current?.focus();
    field.current?.select();
  });

  useLayoutEffect(() => {
    if (!open) return;
    field.current?.focus();
    field.current?.select();
  }, [open]);

  // Searched again whenever the rendered note changes under the bar (drawn in steps, or edited).
  useEffect(() => {
    const root = host.current?.querySelector('.markdown-preview') ?? host.current;
    if (!open || !root) {
      setRanges([]);
      return;
    }
    const search = () => setRanges(findTextRanges(root, query));
    search();
    let pending = 0;
    const observer = new MutationObserver(() => {
      cancelAnimationFrame(pending);
      pending = requestAnimationFrame(search);
    });
    observer.observe(root, { childList: true, subtree: true, characterData: true });
    return () => {
      observer.disconnect();
      cancelAnimationFrame(pending);
    };
  }, [open, query, host]);

  const shown = ranges.length === 0 ? 0 : Math.min(current, ranges.length - 1);
  useEffect(() => {
    if (!open) return;
    showMatches(ranges, shown);
    return clearMatches;
  }, [open, ranges, shown]);
  useEffect(() => {
    if (open && ranges[shown]) bringIntoView(ranges[shown], scroller.current);
  }, [open, ranges, shown, scroller]);

  const step = useCallback(
    (by: 1 | -1) => {
      if (ranges.length === 0) return;
      setCurrent((shown + by + ranges.length) % ranges.length);
    },
    [ranges.length, shown],
  );
  const close = () => {
    setOpen(false);
    setCurrent(0);
    scroller.current?.focus({ preventScroll: true });
  };
  const onKeyDown = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      step(e.shiftKey ? -1 : 1);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      close();
    }
  };

  if (!open) return null;
  return (
    <div className="qv-find-bar" role="search" aria-label="Find in note">
      <input
        ref={field}
        className="qv-input qv-find-field"
        type="search"
        aria-label="Find in note"
        placeholder="Find in note"
        value={query}
        onChange={(e) => {
          setQuery(e.target.value);
          setCurrent(0);
        }}
        onKeyDown={onKeyDown}
      />
      <span className="qv-find-count qv-muted" aria-live="polite">
        {query === '' ? '' : matchCountText(ranges.length, shown)}
      </span>
      <button type="button" className="qv-toolbar-button" aria-label="Previous match" disabled={ranges.length === 0} onClick={() => step(-1)}>
        <ChevronUp size={16} aria-hidden="true" />
      </button>
      <button type="button" className="qv-toolbar-button" aria-label="Next match" disabled={ranges.length === 0} onClick={() => step(1)}>
        <ChevronDown size={16} aria-hidden="true" />
      </button>
      <button type="button" className="qv-toolbar-button" aria-label="Close find" onClick={close}>
        <X size={16} aria-hidden="true" />
      </button>
    </div>
  );
}
