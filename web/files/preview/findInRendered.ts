// Finding a typed text in a rendered note: the text nodes are read as one string, so a match may
// run across a bold word or a highlighted token, and each match comes back as a DOM range over
// the nodes it covers. Letter case is ignored, as a page's own find ignores it.

const special = /[.*+?^${}()|[\]\\]/g;

export function findTextRanges(root: Node, query: string): Range[] {
  if (query === '') return [];
  const doc = root.ownerDocument ?? document;
  const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes: Text[] = [];
  const starts: number[] = [];
  let text = '';
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    nodes.push(node as Text);
    starts.push(text.length);
    text += (node as Text).data;
  }
  const ranges: Range[] = [];
  let first = 0;
  for (const match of text.matchAll(new RegExp(query.replace(special, '\\$&'), 'gi'))) {
    const from = match.index;
    const to = from + match[0].length;
    while (first + 1 < nodes.length && starts[first + 1] <= from) first++;
    let last = first;
    while (last + 1 < nodes.length && starts[last + 1] < to) last++;
    const range = doc.createRange();
    range.setStart(nodes[first], from - starts[first]);
    range.setEnd(nodes[last], to - starts[last]);
    ranges.push(range);
  }
  return ranges;
}

const ALL = 'qv-find-match';
const CURRENT = 'qv-find-current';

/** The page's highlight registry, where the engine has one (both hosts' engines do). */
function highlights(): HighlightRegistry | null {
  return typeof CSS !== 'undefined' && 'highlights' in CSS && typeof Highlight !== 'undefined' ? CSS.highlights : null;
}

/** Marks every match and the current one apart; nothing is written into the rendered DOM. */
export function showMatches(ranges: Range[], current: number): void {
  const registry = highlights();
  if (!registry) return;
  registry.set(ALL, new Highlight(...ranges));
  if (ranges[current]) registry.set(CURRENT, new Highlight(ranges[current]));
  else registry.delete(CURRENT);
}

export function clearMatches(): void {
  const registry = highlights();
  registry?.delete(ALL);
  registry?.delete(CURRENT);
}

/** Scrolls the box so that the range shows, about a third down when it has to move. */
export function bringIntoView(range: Range, scroller: Element | null): void {
  if (!scroller) return;
  const at = range.getBoundingClientRect();
  const box = scroller.getBoundingClientRect();
  if (at.top >= box.top && at.bottom <= box.bottom) return;
  scroller.scrollTop += at.top - box.top - box.height / 3;
}
