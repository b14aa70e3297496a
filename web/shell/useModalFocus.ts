// Focus for a modal dialog: it takes focus when it opens, Tab and Shift+Tab go round its own
// controls only, and focus goes back to what opened it when it closes.
import { useEffect, type RefObject } from 'react';

const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'summary',
  '[contenteditable]:not([contenteditable="false"])',
  '[tabindex]',
].join(',');

function tabbable(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(FOCUSABLE)).filter(
    (el) => el.tabIndex >= 0 && !el.closest('[inert]') && el.getClientRects().length > 0,
  );
}

// A dialog opened on top of this one (later in the page) keeps its own focus.
function isTopmost(dialog: HTMLElement): boolean {
  const open = document.querySelectorAll('[role="dialog"][aria-modal="true"]');
  return open[open.length - 1] === dialog;
}

/**
 * `dialog` is the element with the dialog role; `initial` the element to focus first (it
 * needs a tabIndex when it is no control), the dialog itself when none is given.
 */
export function useModalFocus(dialog: RefObject<HTMLElement | null>, open: boolean, initial?: RefObject<HTMLElement | null>) {
  useEffect(() => {
    const root = dialog.current;
    if (!open || !root) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    (initial?.current ?? root).focus({ preventScroll: true });

    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || e.defaultPrevented || !isTopmost(root)) return;
      const items = tabbable(root);
      const active = document.activeElement;
      const inside = active instanceof HTMLElement && root.contains(active);
      if (items.length === 0) {
        e.preventDefault();
        root.focus({ preventScroll: true });
        return;
      }
      const at = inside ? items.indexOf(active) : -1;
      // Focus on the dialog itself, on its body, or anywhere outside counts as before the
      // first control.
      let next: HTMLElement | undefined;
      if (at === -1) next = e.shiftKey ? items[items.length - 1] : items[0];
      else if (e.shiftKey && at === 0) next = items[items.length - 1];
      else if (!e.shiftKey && at === items.length - 1) next = items[0];
      if (!next) return;
      e.preventDefault();
      next.focus();
    };
    document.addEventListener('keydown', onKeyDown, true);
    return () => {
      document.removeEventListener('keydown', onKeyDown, true);
      if (opener?.isConnected) opener.focus({ preventScroll: true });
    };
  }, [dialog, open, initial]);
}
