// Menus and popovers stay inside the window: one opened at a point flips above or to the left of
// it where it would run past the window's edge; one hanging under its anchor flips above it or
// aligns to the anchor's right edge instead.
import { useLayoutEffect, useState, type RefObject } from 'react';

type Edges = { top: number; bottom: number; left: number; right: number };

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
export function anchoredFlip(anchor: Edges, popover: Size, view: Size, gap = 4): AnchoredFlip {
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

export interface AnchoredPlace {
  left: number;
  top: number;
  /** The height the popover may take on its side; a longer list scrolls inside it. */
  maxHeight: number;
}

/**
 * Where a popover drawn in a fixed layer goes beside its anchor: under it, or above it when
 * `anchoredFlip` says so; moved left as far as needed to end inside the window, never past its
 * left edge; and never taller than the room on its side, so every option stays reachable.
 */
export function anchoredPlace(anchor: Edges, popover: Size, view: Size, gap = 4): AnchoredPlace {
  const { up } = anchoredFlip(anchor, popover, view, gap);
  const room = Math.max(0, up ? anchor.top - gap : view.height - anchor.bottom - gap);
  const height = Math.min(popover.height, room);
  const left = Math.max(0, Math.min(anchor.left, view.width - popover.width));
  return { left, top: up ? anchor.top - gap - height : anchor.bottom + gap, maxHeight: room };
}

/**
 * The place of a popover in a fixed layer beside `anchor`, measured before it is painted and
 * again when the window changes size; null until the popover is there to measure.
 */
export function useAnchoredPlace(popover: RefObject<HTMLElement | null>, anchor: HTMLElement | null, openKey: string | null): AnchoredPlace | null {
  const [place, setPlace] = useState<AnchoredPlace | null>(null);
  useLayoutEffect(() => {
    const el = popover.current;
    if (openKey === null || !el || !anchor) {
      setPlace(null);
      return;
    }
    const measure = () => {
      // The natural height, not the one a previous place capped.
      const natural = Math.max(el.scrollHeight, el.offsetHeight);
      setPlace(anchoredPlace(anchor.getBoundingClientRect(), { width: el.offsetWidth, height: natural }, windowSize()));
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [popover, anchor, openKey]);
  return place;
}
