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
