// Which folder lies under a point of the page, for rows dragged in the tree and for files dropped
// on the window. Every tree row and the tree area carry their folder in DROP_TARGET_ATTRIBUTE.
import { dropTargetFolder } from './vaultPaths';

export const DROP_TARGET_ATTRIBUTE = 'data-drop-target';

export interface Point {
  x: number;
  y: number;
}

function contains(rect: DOMRect, p: Point): boolean {
  return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
}

export function insideBox(element: Element | null, p: Point): boolean {
  return element !== null && contains(element.getBoundingClientRect(), p);
}

/** The folder at the point ('' for the vault root): the marked element there, else the smallest marked box around it. */
export function dropTargetAt(sidebar: Element | null, p: Point, doc: Document = document): string {
  const hit = doc.elementFromPoint?.(p.x, p.y)?.closest(`[${DROP_TARGET_ATTRIBUTE}]`);
  if (hit) return dropTargetFolder(hit.getAttribute(DROP_TARGET_ATTRIBUTE));
  let best: { area: number; value: string | null } | null = null;
  for (const el of sidebar?.querySelectorAll(`[${DROP_TARGET_ATTRIBUTE}]`) ?? []) {
    const rect = el.getBoundingClientRect();
    if (!contains(rect, p)) continue;
    const area = rect.width * rect.height;
    if (!best || area < best.area) best = { area, value: el.getAttribute(DROP_TARGET_ATTRIBUTE) };
  }
  return dropTargetFolder(best?.value);
}

/**
 * The folder a drop of outside files goes to: the first candidate point that resolves to a folder;
 * a point inside the sidebar that resolves to the root settles on the root; otherwise the root.
 */
export function dropDestination(sidebar: Element | null, candidates: readonly (Point | null)[], doc: Document = document): string {
  for (const p of candidates) {
    if (!p || !Number.isFinite(p.x) || !Number.isFinite(p.y)) continue;
    const folder = dropTargetAt(sidebar, p, doc);
    if (folder !== '') return folder;
    if (insideBox(sidebar, p)) return '';
  }
  return '';
}

/** The drag of a tree row starts once the pointer has moved this far on either axis. */
export const DRAG_START_DISTANCE_PX = 6;

export function dragHasStarted(start: Point, now: Point): boolean {
  return Math.abs(now.x - start.x) >= DRAG_START_DISTANCE_PX || Math.abs(now.y - start.y) >= DRAG_START_DISTANCE_PX;
}

/** How near the edge of the tree's visible part a dragged row starts scrolling it, and how fast. */
export const AUTO_SCROLL_EDGE_PX = 32;
export const AUTO_SCROLL_STEP_PX = 14;

/**
 * The scroll step for a drag at height `y` over a tree shown between `top` and `bottom`: up near
 * the top edge, down near the bottom one, none elsewhere or outside. Faster the nearer the edge.
 */
export function autoScrollStep(top: number, bottom: number, y: number): number {
  if (y < top || y > bottom || bottom - top < 2 * AUTO_SCROLL_EDGE_PX) return 0;
  const near = (distance: number) => Math.ceil(AUTO_SCROLL_STEP_PX * (1 - distance / AUTO_SCROLL_EDGE_PX));
  if (y < top + AUTO_SCROLL_EDGE_PX) return -near(y - top);
  if (y > bottom - AUTO_SCROLL_EDGE_PX) return near(bottom - y);
  return 0;
}
