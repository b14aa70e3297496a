// The preview's Markdown pipeline: GitHub-flavoured Markdown, heading ids, the safe schema
// (ids kept as they are, icon image sources allowed) and highlighting of named languages only.
import type { Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import rehypeSanitize, { defaultSchema } from 'rehype-sanitize';
import rehypeHighlight from 'rehype-highlight';
import { assignHeadingIds } from '../headingIds';
import { ICON_SCHEME } from '../iconScheme';

type PluggableList = NonNullable<Options['rehypePlugins']>;

export const previewSanitizeSchema = {
  ...defaultSchema,
  // In-page links name the ids the heading step gave; name and the ARIA references keep the prefix.
  clobber: (defaultSchema.clobber ?? []).filter((attribute) => attribute !== 'id'),
  protocols: {
    ...defaultSchema.protocols,
    src: [...(defaultSchema.protocols?.src ?? []), ICON_SCHEME],
  },
};

export const previewRemarkPlugins: PluggableList = [remarkGfm];
/** What follows the heading ids: sanitising, then highlighting of the code the sanitiser kept. */
export const previewSafetyPlugins: PluggableList = [
  [rehypeSanitize, previewSanitizeSchema],
  [rehypeHighlight, { detect: false }],
];
export const previewRehypePlugins: PluggableList = [assignHeadingIds, ...previewSafetyPlugins];
