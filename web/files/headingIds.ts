// Gives every heading of a rendered document the id that GitHub's heading anchors would give
// it, from its trimmed text without images, so that contents links find their sections.
import GithubSlugger from 'github-slugger';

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

export function assignHeadingIds() {
  return (tree: HastNode) => {
    const slugger = new GithubSlugger();
    const visit = (node: HastNode) => {
      if (node.type === 'element' && node.tagName && HEADING.test(node.tagName)) {
        const text = headingText(node);
        if (text !== '') node.properties = { ...node.properties, id: slugger.slug(text) };
      }
      for (const child of node.children ?? []) visit(child);
    };
    visit(tree);
  };
}
