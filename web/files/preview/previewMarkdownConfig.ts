// The preview's Markdown pipeline: GitHub-flavoured Markdown, heading ids, the safe schema
// (ids kept as they are, icon image sources allowed) and highlighting of named languages only.
import type { Element, Root } from 'hast';
import type { Options } from 'react-markdown';
import remarkGfm from 'remark-gfm';
import rehypeSanitize, { defaultSchema } from 'rehype-sanitize';
import rehypeHighlight from 'rehype-highlight';
import { visit, SKIP } from 'unist-util-visit';
import { assignHeadingIds } from '../../markdown/headingIds';
import { ICON_SCHEME } from '../../markdown/iconScheme';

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

const ADDRESS_PROPERTIES = Object.keys(previewSanitizeSchema.protocols);
const SCHEME = /^([a-z][a-z0-9+.-]*):/i;

/**
 * Schemes are case-insensitive, but the sanitiser compares them as written; an allowed scheme is
 * therefore written in lower case first, so that "HTTPS:" and "Mailto:" keep their address.
 */
function lowerCaseAllowedSchemes() {
  return (tree: Root) => {
    visit(tree, 'element', (element: Element) => {
      for (const key of ADDRESS_PROPERTIES) {
        const value = element.properties[key];
        if (typeof value !== 'string') continue;
        const scheme = SCHEME.exec(value)?.[1];
        if (!scheme || scheme === scheme.toLowerCase()) continue;
        const allowed = previewSanitizeSchema.protocols[key as keyof typeof previewSanitizeSchema.protocols] ?? [];
        if (allowed.includes(scheme.toLowerCase())) {
          element.properties[key] = scheme.toLowerCase() + value.slice(scheme.length);
        }
      }
    });
  };
}

/** A link inside a link is not valid HTML: the inner one is kept as its text alone. */
function unnestLinks() {
  return (tree: Root) => {
    const unwrapInner = (element: Element, insideLink: boolean) => {
      element.children = element.children.flatMap((child) => {
        if (child.type !== 'element') return [child];
        if (insideLink && child.tagName === 'a') {
          unwrapInner(child, true);
          return child.children;
        }
        unwrapInner(child, insideLink || child.tagName === 'a');
        return [child];
      });
    };
    visit(tree, 'element', (element: Element) => {
      unwrapInner(element, element.tagName === 'a');
      return SKIP;
    });
  };
}

/**
 * The sanitiser prefixes the footnote references' aria-describedby but keeps ids as they are,
 * so the footnotes' own heading is given the prefixed id that its references name.
 */
function prefixFootnoteLabel() {
  const prefix = previewSanitizeSchema.clobberPrefix ?? '';
  return (tree: Root) => {
    visit(tree, 'element', (element: Element) => {
      if (element.tagName !== 'section' || !element.properties.dataFootnotes) return;
      for (const child of element.children) {
        if (child.type === 'element' && child.properties.id === 'footnote-label') {
          child.properties.id = prefix + 'footnote-label';
        }
      }
    });
  };
}

export const previewRemarkPlugins: PluggableList = [remarkGfm];
/** What follows the heading ids: sanitising, then highlighting of the code the sanitiser kept. */
export const previewSafetyPlugins: PluggableList = [
  lowerCaseAllowedSchemes,
  unnestLinks,
  prefixFootnoteLabel,
  [rehypeSanitize, previewSanitizeSchema],
  [rehypeHighlight, { detect: false }],
];
export const previewRehypePlugins: PluggableList = [assignHeadingIds, ...previewSafetyPlugins];
