// Where the root's toast goes: the first of a few fixed spots, in order of preference, where it
// covers none of the controls on screen (the chat's composer and Send among them). A toast
// over a field being typed in hides what is typed, however briefly it shows.
import { TOAST_KEEP_CLEAR } from '../shell/toastTone';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type ToastSpotName = 'bottom' | 'top' | 'top-right' | 'bottom-right' | 'top-left' | 'bottom-left';

export interface ToastSpot {
  name: ToastSpotName;
  box: Box;
}

const MARGIN = 16;

function overlaps(a: Box, b: Box): boolean {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height && b.top < a.top + a.height;
}

/** The spots for a toast of `size` in a window of `viewport`, below a frame `topInset` high. */
export function toastSpots(size: { width: number; height: number }, viewport: { width: number; height: number }, topInset: number): ToastSpot[] {
  const width = Math.min(size.width, viewport.width - 2 * MARGIN);
  const top = topInset + MARGIN / 2;
  const bottom = viewport.height - MARGIN - size.height;
  const centre = (viewport.width - width) / 2;
  const right = viewport.width - MARGIN - width;
  const at = (name: ToastSpotName, left: number, y: number): ToastSpot => ({ name, box: { left, top: y, width, height: size.height } });
  return [
    at('bottom', centre, bottom),
    at('top', centre, top),
    at('top-right', right, top),
    at('bottom-right', right, bottom),
    at('top-left', MARGIN, top),
    at('bottom-left', MARGIN, bottom),
  ];
}

const covered = (spot: ToastSpot, boxes: readonly Box[]) => boxes.filter((c) => overlaps(spot.box, c)).length;

/**
 * The first spot that covers no control. When each covers some, the one that covers fewest of
 * those not in use, among the spots that leave every control in use clear (the focused one, the
 * chat's composer and Send); a control in use is covered only when every spot covers one.
 */
export function chooseToastSpot(spots: ToastSpot[], controls: readonly Box[], inUse: readonly Box[] = []): ToastSpot {
  let best = spots[0];
  let bestCost: [number, number] = [Number.POSITIVE_INFINITY, Number.POSITIVE_INFINITY];
  for (const spot of spots) {
    const cost: [number, number] = [covered(spot, inUse), covered(spot, controls)];
    if (cost[0] === 0 && cost[1] === 0) return spot;
    if (cost[0] < bestCost[0] || (cost[0] === bestCost[0] && cost[1] < bestCost[1])) {
      best = spot;
      bestCost = cost;
    }
  }
  return best;
}

/** Whether the toast at `box` covers any of `boxes`. */
export function coversAny(box: Box, boxes: readonly Box[]): boolean {
  return boxes.some((c) => overlaps(box, c));
}

// What a person may be using: anything that takes a click or typing.
const CONTROLS = 'button, input, textarea, select, a[href], [contenteditable="true"], [role="button"], [role="tab"], [tabindex]:not([tabindex="-1"])';

function boxesOf(elements: Iterable<Element>, except: Element | null): Box[] {
  const out: Box[] = [];
  for (const el of elements) {
    if (except && except.contains(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) continue;
    out.push({ left: r.left, top: r.top, width: r.width, height: r.height });
  }
  return out;
}

/** The boxes of the visible controls of the document, leaving out `except` and what is in it. */
export function visibleControlBoxes(doc: Document, except: Element | null): Box[] {
  return boxesOf(doc.querySelectorAll(CONTROLS), except);
}

/** The boxes of the controls in use: the focused one and those marked to be kept clear. */
export function controlsInUseBoxes(doc: Document, except: Element | null): Box[] {
  const inUse = [...doc.querySelectorAll(`[${TOAST_KEEP_CLEAR}]`)];
  const focused = doc.activeElement;
  if (focused && focused !== doc.body && focused.matches(CONTROLS)) inUse.push(focused);
  return boxesOf(inUse, except);
}
