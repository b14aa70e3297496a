// The link tests of the document-wide link policy: which addresses open outside, which stay inert.
// Pure text functions: no DOM, no shell.
import { hasIconScheme } from './iconScheme';

const EXTERNAL_SCHEME = /^(https?:\/\/|mailto:)/i;

export function isExternalHref(href: string): boolean {
  return EXTERNAL_SCHEME.test(href.trim());
}

/** True for a link that must not navigate the page (relative paths, other schemes). */
export function isInertLocalHref(href: string | null | undefined): boolean {
  if (href == null) return false;
  const text = href.trim();
  if (text === '' || text === '#') return false;
  if (text.startsWith('#') && !text.includes(':')) return false;
  if (hasIconScheme(text)) return false;
  if (isExternalHref(text)) return false;
  return true;
}
