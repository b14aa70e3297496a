// Gives every heading of a rendered document the id that GitHub's heading anchors would give
// it, from its trimmed text without images, so that contents links find their sections. A heading
// that already has an id (the footnotes' own heading, which its references name) keeps it, and a
// text whose slug is empty gives no id.
import GithubSlugger, { slug } from 'github-slugger';

interface HastNode {
  type: string;
  tagName?: string;
  value?: string;
  properties?: Record<string, unknown>;
  children?: HastNode[];
}

const HEADING = /^h[1-6]$/;

export function headingText(node: HastNode): string {
  const parts: string[] = [];
  const collect = (n: HastNode) => {
    if (n.type === 'text') parts.push(n.value ?? '');
    else if (n.type === 'element' && n.tagName === 'img') return;
    for (const child of n.children ?? []) collect(child);
  };
  collect(node);
  return parts.join('').replace(/\s+/g, ' ').trim();
}

export function hasOwnId(node: HastNode): boolean {
  const id = node.properties?.id;
  return typeof id === 'string' && id !== '';
}

/** The id of the next heading with this text; empty, and not counted, when its slug is empty. */
export function nextHeadingId(slugger: GithubSlugger, text: string): string {
  return slug(text) === '' ? '' : slugger.slug(text);
}

export function assignHeadingIds() {
  return (tree: HastNode) => {
    const slugger = new GithubSlugger();
    const visit = (node: HastNode) => {
      if (node.type === 'element' && node.tagName && HEADING.test(node.tagName) && !hasOwnId(node)) {
        const id = nextHeadingId(slugger, headingText(node));
        if (id !== '') node.properties = { ...node.properties, id };
      }
      for (const child of node.children ?? []) visit(child);
    };
    visit(tree);
  };
}
