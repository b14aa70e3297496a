// Keeps the toolbar to one row: the items' widths are measured once, while all of them are drawn
// (before the first paint), and every change of the toolbar's width then works out how many of
// them fit.
import { useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { toolbarItemsShown, type ToolbarSlot } from './toolbarFit';

/** The number of leading items shown; the items are the elements marked `data-toolbar-slot`. */
export function useToolbarFit(barRef: RefObject<HTMLElement | null>, items: readonly unknown[]): number {
  const [shown, setShown] = useState(items.length);
  const slots = useRef<ToolbarSlot[] | null>(null);
  useLayoutEffect(() => {
    const bar = barRef.current;
    if (!bar || typeof ResizeObserver === 'undefined') return;
    const fit = () => {
      // Not laid out (hidden, or no layout at all): nothing to go by.
      if (bar.clientWidth === 0) return;
      if (!slots.current) {
        const drawn = [...bar.querySelectorAll<HTMLElement>('[data-toolbar-slot]')];
        if (drawn.length !== items.length) return;
        slots.current = drawn.map((el) => {
          const style = getComputedStyle(el);
          const margins = (parseFloat(style.marginLeft) || 0) + (parseFloat(style.marginRight) || 0);
          return { width: el.getBoundingClientRect().width + margins, separator: el.dataset.toolbarSlot === 'separator' };
        });
      }
      const gap = parseFloat(getComputedStyle(bar).columnGap) || 0;
      const moreWidth = slots.current.find((s) => !s.separator)?.width ?? 0;
      // A pixel spare, so that widths rounded the other way never wrap the row.
      setShown(toolbarItemsShown(slots.current, bar.clientWidth - 1, moreWidth, gap));
    };
    fit();
    const observer = new ResizeObserver(fit);
    observer.observe(bar);
    return () => observer.disconnect();
  }, [barRef, items]);
  return shown;
}
