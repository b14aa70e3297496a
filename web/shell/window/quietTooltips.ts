// Native tooltips (the `title` text) that outlive the press that used their element: the engine
// keeps showing a button's tooltip after its click opened a dialog or a menu over it, or after
// the click changed what the button does. The title is taken off at the press and put back when
// the pointer leaves the element, so the tooltip the press hid is not shown again while the
// pointer rests there; a changed title written meanwhile is the one put back.

const KEPT = 'data-qv-title';

export function quietTooltips(doc: Document): () => void {
  const onPress = (e: PointerEvent) => {
    const el = (e.target as Element | null)?.closest?.('[title]');
    if (!el || el.hasAttribute(KEPT)) return;
    el.setAttribute(KEPT, el.getAttribute('title') ?? '');
    el.removeAttribute('title');
    const restore = () => {
      el.removeEventListener('pointerleave', restore);
      const kept = el.getAttribute(KEPT);
      el.removeAttribute(KEPT);
      // A title the page wrote meanwhile is newer than the one kept.
      if (kept !== null && !el.hasAttribute('title')) el.setAttribute('title', kept);
    };
    el.addEventListener('pointerleave', restore);
  };
  doc.addEventListener('pointerdown', onPress, true);
  return () => doc.removeEventListener('pointerdown', onPress, true);
}
