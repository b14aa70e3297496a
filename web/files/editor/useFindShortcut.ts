// Ctrl+F on the window finds in the note that the pane shows, wherever the focus is in the Files
// workspace; a key the editor's own find already took, a dialog over the page, or a pane that is
// out of sight (the chat workspace shown) leaves it alone.
import { useEffect, useRef, type RefObject } from 'react';
import { isFindShortcut } from './editorEdits';

function paneIsReachable(host: HTMLElement | null): boolean {
  if (!host || !host.isConnected || host.getClientRects().length === 0) return false;
  return document.querySelector('[aria-modal="true"]') === null;
}

export function useFindShortcut(host: RefObject<HTMLElement | null>, openFind: () => void): void {
  const latest = useRef(openFind);
  latest.current = openFind;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.defaultPrevented || !isFindShortcut(e) || !paneIsReachable(host.current)) return;
      e.preventDefault();
      latest.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [host]);
}
