// The document-wide link policy inside the shell: web and mail links open with the system, links
// that would navigate the page somewhere local do nothing, in-page anchors pass. The page is the
// program and holds everything not yet saved, so nothing a click or a script asks for may reload
// it or take it elsewhere.
import { isExternalHref, isInertLocalHref } from '../../markdown/links';
import { openExternalUrl } from './openExternalUrl';

function linkAddress(anchor: Element): string | null {
  return anchor.getAttribute('href') ?? anchor.getAttribute('xlink:href');
}

// The nearest link at or above `start`, HTML or SVG.
function nearestLink(start: Element | null): { href: string } | null {
  for (let node = start?.closest('a') ?? null; node; node = node.parentElement?.closest('a') ?? null) {
    const href = linkAddress(node);
    if (href !== null) return { href };
  }
  return null;
}

// An empty address or a bare "#" names the page itself: the browser would reload it or jump to
// its top, so the click keeps only the components' own handling.
function namesThePageItself(href: string): boolean {
  const text = href.trim();
  return text === '' || text === '#';
}

interface NavigateEventLike extends Event {
  readonly cancelable: boolean;
  readonly hashChange?: boolean;
  readonly downloadRequest?: string | null;
  readonly destination?: { readonly sameDocument?: boolean };
}

// Where the engine reports navigations before they happen (Chromium), a navigation away from the
// document is called off, whatever started it: a link made by a script and never put into the
// page, a form, `location` or a reload. Moves inside the document and downloads pass.
function holdDocument(win: Window | null): () => void {
  const navigation = (win as (Window & { navigation?: EventTarget }) | null)?.navigation;
  if (!navigation || typeof navigation.addEventListener !== 'function') return () => undefined;
  const onNavigate = (event: Event) => {
    const e = event as NavigateEventLike;
    if (!e.cancelable || e.hashChange || e.destination?.sameDocument || e.downloadRequest) return;
    e.preventDefault();
  };
  navigation.addEventListener('navigate', onNavigate);
  return () => navigation.removeEventListener('navigate', onNavigate);
}

export function interceptLinkClicks(doc: Document): () => void {
  const onClick = (event: MouseEvent) => {
    if (event.button !== 0) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = nearestLink(start);
    if (!link) return;
    const { href } = link;
    if (namesThePageItself(href)) {
      event.preventDefault();
      return;
    }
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
  const release = holdDocument(doc.defaultView);
  return () => {
    doc.removeEventListener('click', onClick, true);
    release();
  };
}
