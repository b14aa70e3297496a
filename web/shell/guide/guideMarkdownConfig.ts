// The guide's Markdown pipeline settings: GitHub-flavoured Markdown, heading ids, the safe
// schema (ids kept as they are, "lucide:" image sources allowed) and code highlighting.
import { defaultUrlTransform, type Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import rehypeSanitize, { defaultSchema } from 'rehype-sanitize';
import rehypeHighlight from 'rehype-highlight';
import { assignHeadingIds } from '../../markdown/headingIds';
import { ICON_SCHEME, isIconSchemeSource } from '../../markdown/iconScheme';

type PluggableList = NonNullable<Options['rehypePlugins']>;

export const guideSanitizeSchema = {
  ...defaultSchema,
  clobberPrefix: '',
  clobber: [],
  protocols: {
    ...defaultSchema.protocols,
    src: [...(defaultSchema.protocols?.src ?? []), ICON_SCHEME],
  },
};

export const guideRemarkPlugins: PluggableList = [remarkGfm];
export const guideRehypePlugins: PluggableList = [assignHeadingIds, [rehypeSanitize, guideSanitizeSchema], rehypeHighlight];

export function guideUrlTransform(url: string): string {
  return isIconSchemeSource(url) ? url : defaultUrlTransform(url);
}

export const isLucideSource = isIconSchemeSource;

export { inPageTarget } from '../../markdown/headingNavigation';
