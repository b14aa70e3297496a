// The guide's Markdown pipeline settings: GitHub-flavoured Markdown, heading ids, the safe
// schema (ids kept as they are, "lucide:" image sources allowed) and code highlighting.
import { defaultUrlTransform, type Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import rehypeSanitize, { defaultSchema } from 'rehype-sanitize';
import rehypeHighlight from 'rehype-highlight';
import { assignHeadingIds } from './assignHeadingIds';

type PluggableList = NonNullable<Options['rehypePlugins']>;

const LUCIDE = /^lucide:/i;

export const guideSanitizeSchema = {
  ...defaultSchema,
  clobberPrefix: '',
  clobber: [],
  protocols: {
    ...defaultSchema.protocols,
    src: [...(defaultSchema.protocols?.src ?? []), 'lucide'],
  },
};

export const guideRemarkPlugins: PluggableList = [remarkGfm];
export const guideRehypePlugins: PluggableList = [assignHeadingIds, [rehypeSanitize, guideSanitizeSchema], rehypeHighlight];

export function guideUrlTransform(url: string): string {
  return LUCIDE.test(url.trim()) ? url : defaultUrlTransform(url);
}

export function isLucideSource(src: string | undefined): src is string {
  return typeof src === 'string' && LUCIDE.test(src.trim());
}

/** An in-page link: "#" followed by an id, with no scheme in it. */
export function inPageTarget(href: string | undefined): string | null {
  if (!href || !href.startsWith('#') || href.length < 2 || href.includes(':')) return null;
  try {
    return decodeURIComponent(href.slice(1));
  } catch {
    return href.slice(1);
  }
}
