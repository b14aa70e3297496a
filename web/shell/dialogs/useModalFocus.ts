// Focus for a modal dialog: it takes focus when it opens, Tab and Shift+Tab go round its own
// controls only, Escape closes it, and focus goes back to what opened it when it closes.
import { useEffect, useRef, type RefObject } from 'react';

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

// The stacking number of an open dialog: its computed z-index where style sheets apply, else the
// number of its layer class, so the order holds the same with and without the frame's sheet.
function stackOf(dialog: Element): number {
  const z = Number.parseInt(getComputedStyle(dialog).zIndex, 10);
  if (Number.isFinite(z)) return z;
  const layer = /(?:^|\s)layer-(\d+)(?:\s|$)/.exec(dialog.className);
  return layer ? Number(layer[1]) : 0;
}

/**
 * Whether `dialog` is the one the keys belong to: the open modal dialog on the highest layer,
 * and among dialogs on one layer the one later in the page (opened from the other).
 */
export function isTopmostModal(dialog: HTMLElement): boolean {
  let top: Element | null = null;
  let topStack = -Infinity;
  for (const open of document.querySelectorAll('[role="dialog"][aria-modal="true"]')) {
    const stack = stackOf(open);
    if (stack >= topStack) {
      top = open;
      topStack = stack;
    }
  }
  return top === dialog;
}

/**
 * `dialog` is the element with the dialog role; `initial` the element to focus first (it
 * needs a tabIndex when it is no control), the dialog itself when none is given. A control that
 * took focus as the dialog mounted (autoFocus) keeps it.
 */
export function useModalFocus(dialog: RefObject<HTMLElement | null>, open: boolean, initial?: RefObject<HTMLElement | null>) {
  // The opener is noted while the dialog renders, before any of its controls can take focus.
  const opener = useRef<HTMLElement | null>(null);
  const wasOpen = useRef(false);
  if (open && !wasOpen.current && typeof document !== 'undefined') {
    opener.current = document.activeElement instanceof HTMLElement && document.activeElement !== document.body ? document.activeElement : null;
  }
  wasOpen.current = open;

  useEffect(() => {
    const root = dialog.current;
    if (!open || !root) return;
    const openedFrom = opener.current;
    if (!root.contains(document.activeElement)) (initial?.current ?? root).focus({ preventScroll: true });

    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Tab' || e.defaultPrevented || !isTopmostModal(root)) return;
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

    // A focused control that goes while the dialog is open (a form's button disabled while it
    // works, a section replaced as it loads or as the sign-in changes) would leave focus on the
    // page behind, where the next keys land. Focus goes to the dialog itself instead, from where
    // Tab goes on to its controls.
    const gone = (el: Element) => !el.isConnected || el.matches(':disabled') || el.getClientRects().length === 0;
    let lastInside: Element | null = root.contains(document.activeElement) ? document.activeElement : null;
    const keep = () => {
      if (lastInside === null || !root.isConnected || !isTopmostModal(root)) return;
      // Only focus that fell with its control is taken back; focus moved elsewhere stays there.
      const active = document.activeElement;
      const fell = active === null || active === document.body || active === lastInside;
      if (fell && gone(lastInside)) {
        lastInside = root;
        root.focus({ preventScroll: true });
      }
    };
    let frame = 0;
    const watcher = new MutationObserver(() => {
      keep();
      // The browser moves focus off a disabled or removed control in its own time; look again then.
      if (frame === 0) frame = requestAnimationFrame(() => ((frame = 0), keep()));
    });
    watcher.observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden', 'inert', 'class', 'style'] });
    const onFocusIn = (e: FocusEvent) => {
      if (e.target instanceof Element && root.contains(e.target)) lastInside = e.target;
    };
    document.addEventListener('focusin', onFocusIn);

    return () => {
      watcher.disconnect();
      if (frame !== 0) cancelAnimationFrame(frame);
      document.removeEventListener('focusin', onFocusIn);
      document.removeEventListener('keydown', onKeyDown, true);
      // Only focus that went with the dialog goes back; a dialog that opened in its place keeps its own.
      const now = document.activeElement;
      const lost = now === null || now === document.body || root.contains(now);
      if (lost && openedFrom?.isConnected) openedFrom.focus({ preventScroll: true });
    };
  }, [dialog, open, initial]);
}

/**
 * Escape closes the topmost open dialog. It is heard after the dialog's own controls, so a field
 * or list inside that uses Escape itself (and says so with preventDefault) keeps it, and a key
 * still composing text is left to the input method.
 */
export function useModalEscape(dialog: RefObject<HTMLElement | null>, open: boolean, onClose: () => void) {
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => {
    const root = dialog.current;
    if (!open || !root) return;
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || e.defaultPrevented || e.isComposing || !isTopmostModal(root)) return;
      e.preventDefault();
      close.current();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [dialog, open]);
}
