// The document-wide link policy inside the shell: web and mail links open with the system, links
// that would navigate the page somewhere local do nothing, in-page anchors pass.
import { isExternalHref, isInertLocalHref } from '../links';
import { openExternalUrl } from '../openExternalUrl';

export function interceptLinkClicks(doc: Document): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : null;
    const anchor = start?.closest('a[href]');
    if (!anchor || !(anchor instanceof HTMLAnchorElement)) return;
    const href = anchor.getAttribute('href') ?? '';
    if (href === '') return;
    if (isExternalHref(href)) {
      event.preventDefault();
      event.stopImmediatePropagation();
      void openExternalUrl(href).catch(() => undefined);
      return;
    }
    if (isInertLocalHref(href)) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  };
  doc.addEventListener('click', onClick, true);
  return () => doc.removeEventListener('click', onClick, true);
}
