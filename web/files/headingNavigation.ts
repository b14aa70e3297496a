// Finding and scrolling to a heading inside a scrolling container, for in-page links.

export function findHeadingTarget(container: ParentNode, id: string): Element | null {
  // Compared as text, so an id needs no escaping for a selector.
  const exact = Array.from(container.querySelectorAll('[id]')).find((e) => e.id === id);
  if (exact) return exact;
  for (const heading of Array.from(container.querySelectorAll('h1, h2, h3, h4, h5, h6'))) {
    if (heading.id === id || heading.id.endsWith(`-${id}`)) return heading;
  }
  return null;
}

export const HEADING_SCROLL_MARGIN_PX = 16;

export function scrollToHeading(container: HTMLElement, element: Element): void {
  const top =
    element.getBoundingClientRect().top -
    container.getBoundingClientRect().top +
    container.scrollTop -
    HEADING_SCROLL_MARGIN_PX;
  container.scrollTo({ top: Math.max(0, top), behavior: 'smooth' });
}
