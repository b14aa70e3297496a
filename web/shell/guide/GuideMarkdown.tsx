import type { RefObject } from 'react';
import Markdown, { type Components } from 'react-markdown';
import { LucideIconImage } from '../../markdown/LucideIconImage';
import { MarkdownLink } from '../../markdown/MarkdownLink';
import { openExternalUrl } from '../links/openExternalUrl';
import { guideRehypePlugins, guideRemarkPlugins, guideUrlTransform, isLucideSource } from './guideMarkdownConfig';

export function GuideMarkdown({ text, scrollRef }: { text: string; scrollRef: RefObject<HTMLElement | null> }) {
  const components: Components = {
    a({ node: _node, ...props }) {
      return <MarkdownLink {...props} headingContainer={() => scrollRef.current} openExternal={openExternalUrl} />;
    },
    img({ src, alt }) {
      const source = typeof src === 'string' ? src : undefined;
      if (isLucideSource(source)) return <LucideIconImage src={source} alt={alt ?? ''} />;
      return <img className="guide-image" src={source} alt={alt ?? ''} />;
    },
  };
  return (
    <Markdown remarkPlugins={guideRemarkPlugins} rehypePlugins={guideRehypePlugins} urlTransform={guideUrlTransform} components={components}>
      {text}
    </Markdown>
  );
}
