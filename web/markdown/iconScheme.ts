// The one scheme of inline icon images: the editor writes it, the preview and the guide draw it,
// the sanitiser allows it and the window's link handling leaves it alone.
export const ICON_SCHEME = 'lucide';

const ICON_SOURCE = new RegExp(`^${ICON_SCHEME}:`, 'i');

export function hasIconScheme(src: string): boolean {
  return ICON_SOURCE.test(src.trim());
}

export function isIconSchemeSource(src: string | null | undefined): src is string {
  return typeof src === 'string' && hasIconScheme(src);
}

/** The address without its scheme: "lucide://x", "lucide:x" and "lucide:///x" all give "x". */
export function stripIconScheme(src: string): string {
  const text = src.trim();
  const withSlashes = `${ICON_SCHEME}://`;
  if (text.slice(0, withSlashes.length).toLowerCase() === withSlashes) return text.slice(withSlashes.length);
  return text.replace(new RegExp(`^${ICON_SCHEME}:/*`, 'i'), '');
}

/** Percent-decodes text; a malformed escape leaves the text as written rather than failing. */
export function decodePercentOrKeep(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}
