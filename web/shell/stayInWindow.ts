// Menus and popovers stay inside the window: one opened at a point flips above or to the left of
// it where it would run past the window's edge; one hanging under its anchor flips above it or
// aligns to the anchor's right edge instead.
import { useLayoutEffect, useState, type RefObject } from 'react';

export interface Size {
  width: number;
  height: number;
}

/** Top-left corner of a menu of `menu` size opened at the point (x, y) in a window of `view` size. */
export function menuPositionAt(x: number, y: number, menu: Size, view: Size): { left: number; top: number } {
  const place = (at: number, size: number, room: number) => (at + size <= room ? at : Math.max(0, Math.min(at, room) - size));
  return { left: place(x, menu.width, view.width), top: place(y, menu.height, view.height) };
}

export interface AnchoredFlip {
  up: boolean;
  left: boolean;
}

/**
 * Whether a popover drawn under its anchor must go above it (it would end past the window's
 * bottom and there is more room above) or hang to the anchor's left (it would end past the
 * window's right edge).
 */
export function anchoredFlip(anchor: DOMRect | { top: number; bottom: number; left: number; right: number }, popover: Size, view: Size, gap = 4): AnchoredFlip {
  const below = view.height - anchor.bottom - gap;
  const above = anchor.top - gap;
  return {
    up: popover.height > below && above > below,
    left: anchor.left + popover.width > view.width && anchor.right - popover.width >= 0,
  };
}

function windowSize(): Size {
  return { width: window.innerWidth, height: window.innerHeight };
}

/** The position of a fixed menu opened at (x, y), measured once it has its size. */
export function useMenuAtPoint(menu: RefObject<HTMLElement | null>, x: number, y: number): { left: number; top: number } {
  const [place, setPlace] = useState({ left: x, top: y });
  useLayoutEffect(() => {
    const el = menu.current;
    if (!el) return;
    setPlace(menuPositionAt(x, y, { width: el.offsetWidth, height: el.offsetHeight }, windowSize()));
  }, [menu, x, y]);
  return place;
}

/** The flips of a popover hanging under its anchor (its parent); `openKey` is null while closed. */
export function useAnchoredFlip(popover: RefObject<HTMLElement | null>, openKey: string | null): AnchoredFlip {
  const [flip, setFlip] = useState<AnchoredFlip>({ up: false, left: false });
  useLayoutEffect(() => {
    const el = popover.current;
    const anchor = el?.parentElement;
    if (openKey === null || !el || !anchor) {
      setFlip({ up: false, left: false });
      return;
    }
    setFlip(anchoredFlip(anchor.getBoundingClientRect(), { width: el.offsetWidth, height: el.offsetHeight }, windowSize()));
  }, [popover, openKey]);
  return flip;
}
