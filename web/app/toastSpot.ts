// Where the root's toast goes: the first of a few fixed spots, in order of preference, where it
// covers none of the controls on screen (the chat's composer and Send among them). A toast
// over a field being typed in hides what is typed, however briefly it shows.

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

/** The first spot that covers no control; when each covers some, the one that covers fewest. */
export function chooseToastSpot(spots: ToastSpot[], controls: Box[]): ToastSpot {
  let best = spots[0];
  let bestCount = Number.POSITIVE_INFINITY;
  for (const spot of spots) {
    const count = controls.filter((c) => overlaps(spot.box, c)).length;
    if (count === 0) return spot;
    if (count < bestCount) {
      best = spot;
      bestCount = count;
    }
  }
  return best;
}

// What a person may be using: anything that takes a click or typing.
const CONTROLS = 'button, input, textarea, select, a[href], [contenteditable="true"], [role="button"], [role="tab"], [tabindex]:not([tabindex="-1"])';

/** The boxes of the visible controls of the document, leaving out `except` and what is in it. */
export function visibleControlBoxes(doc: Document, except: Element | null): Box[] {
  const out: Box[] = [];
  for (const el of doc.querySelectorAll(CONTROLS)) {
    if (except && except.contains(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) continue;
    out.push({ left: r.left, top: r.top, width: r.width, height: r.height });
  }
  return out;
}
