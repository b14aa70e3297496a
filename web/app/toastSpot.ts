// Where the root's toast goes: the first of a few fixed spots, in order of preference, where it
// covers no text and none of the controls on screen (the chat's composer and Send among them);
// when each of those covers something, the free place nearest the bottom centre. A toast over a
// field being typed in hides what is typed, and one over a line of text hides what is read,
// however briefly it shows.
import { TOAST_KEEP_CLEAR } from '../shell/toastTone';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

export type ToastSpotName = 'bottom' | 'top' | 'top-right' | 'bottom-right' | 'top-left' | 'bottom-left' | 'free';

export interface ToastSpot {
  name: ToastSpotName;
  box: Box;
}

const MARGIN = 16;
// The step of the search for a free place between the fixed spots.
const STEP = 8;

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
  const fixed = [
    at('bottom', centre, bottom),
    at('top', centre, top),
    at('top-right', right, top),
    at('bottom-right', right, bottom),
    at('top-left', MARGIN, top),
    at('bottom-left', MARGIN, bottom),
  ];
  // Every other place inside the same margins, the nearest to the bottom centre first.
  const free: ToastSpot[] = [];
  for (let y = top; y <= bottom; y += STEP) for (let x = MARGIN; x <= right; x += STEP) free.push(at('free', x, y));
  const away = (s: ToastSpot) => Math.hypot(s.box.left - centre, s.box.top - bottom);
  free.sort((a, b) => away(a) - away(b));
  return [...fixed, ...free];
}

const covered = (spot: ToastSpot, boxes: readonly Box[]) => boxes.filter((c) => overlaps(spot.box, c)).length;

const less = (a: readonly number[], b: readonly number[]) => {
  for (let i = 0; i < a.length; i += 1) if (a[i] !== b[i]) return a[i] < b[i];
  return false;
};

/**
 * The first spot that covers no text and no control. When each covers some, the one that
 * covers fewest controls in use (the focused one, the chat's composer and Send), then fewest
 * lines of text, then fewest other controls: a control in use or a line of text is covered only
 * when every spot covers one.
 */
export function chooseToastSpot(spots: ToastSpot[], controls: readonly Box[], inUse: readonly Box[] = [], text: readonly Box[] = []): ToastSpot {
  let best = spots[0];
  let bestCost = [Number.POSITIVE_INFINITY, Number.POSITIVE_INFINITY, Number.POSITIVE_INFINITY];
  for (const spot of spots) {
    const cost = [covered(spot, inUse), covered(spot, text), covered(spot, controls)];
    if (cost.every((c) => c === 0)) return spot;
    if (less(cost, bestCost)) {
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

// The part of `box` its clipping ancestors show (a scrolled list shows only its own box), or null.
function clipped(box: Box, clips: readonly Box[]): Box | null {
  let left = box.left;
  let top = box.top;
  let right = box.left + box.width;
  let bottom = box.top + box.height;
  for (const c of clips) {
    left = Math.max(left, c.left);
    top = Math.max(top, c.top);
    right = Math.min(right, c.left + c.width);
    bottom = Math.min(bottom, c.top + c.height);
  }
  return right > left && bottom > top ? { left, top, width: right - left, height: bottom - top } : null;
}

/**
 * The boxes of the lines of text on screen, leaving out `except` and what is in it: each line
 * of each text, cut to what its scrolled or clipped boxes show of it.
 */
export function visibleTextBoxes(doc: Document, except: Element | null): Box[] {
  const view = doc.defaultView;
  if (!view || !doc.body) return [];
  const clipsOf = new Map<Element, Box[]>();
  const clipsFor = (el: Element | null): Box[] => {
    if (!el || el === doc.body || el === doc.documentElement) return [];
    const known = clipsOf.get(el);
    if (known) return known;
    const style = view.getComputedStyle(el);
    const own = style.overflowX !== 'visible' || style.overflowY !== 'visible' ? [el.getBoundingClientRect()] : [];
    const all = [...own, ...clipsFor(el.parentElement)];
    clipsOf.set(el, all);
    return all;
  };
  const out: Box[] = [];
  const range = doc.createRange();
  const walker = doc.createTreeWalker(doc.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const parent = node.parentElement;
    if (!parent || !node.nodeValue?.trim() || (except && except.contains(parent))) continue;
    range.selectNodeContents(node);
    const clips = clipsFor(parent);
    // An engine without line boxes for a range (the unit tests' document) gives the element's box.
    const lineBoxes = typeof range.getClientRects === 'function' ? range.getClientRects() : [parent.getBoundingClientRect()];
    for (const r of lineBoxes) {
      if (r.width <= 0 || r.height <= 0) continue;
      const shown = clipped({ left: r.left, top: r.top, width: r.width, height: r.height }, clips);
      if (shown) out.push(shown);
    }
  }
  range.detach();
  return out;
}
