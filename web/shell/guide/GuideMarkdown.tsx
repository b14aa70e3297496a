import type { MouseEvent, RefObject } from 'react';
import Markdown, { type Components } from 'react-markdown';
import { LucideIconImage } from '../../files/LucideIconImage';
import { findHeadingTarget, scrollToHeading } from '../../files/headingNavigation';
import { isExternalHref, isInertLocalHref } from '../links';
import { openExternalUrl } from '../openExternalUrl';
import {
  guideRehypePlugins,
  guideRemarkPlugins,
  guideUrlTransform,
  inPageTarget,
  isLucideSource,
} from './guideMarkdownConfig';

export function GuideMarkdown({ text, scrollRef }: { text: string; scrollRef: RefObject<HTMLElement | null> }) {
  const components: Components = {
    a({ href, children, node: _node, ...rest }) {
      const target = inPageTarget(href);
      if (target !== null) {
        const onClick = (e: MouseEvent) => {
          e.preventDefault();
          e.stopPropagation();
          const body = scrollRef.current;
          if (!body) return;
          const heading = findHeadingTarget(body, target);
          if (heading) scrollToHeading(body, heading);
        };
        return (
          <a {...rest} href={href} onClick={onClick}>
            {children}
          </a>
        );
      }
      if (href && isExternalHref(href)) {
        const onClick = (e: MouseEvent) => {
          e.preventDefault();
          e.stopPropagation();
          void openExternalUrl(href).catch(() => undefined);
        };
        return (
          <a {...rest} href={href} onClick={onClick}>
            {children}
          </a>
        );
      }
      if (isInertLocalHref(href)) {
        return (
          <a {...rest} href="#" role="link" onClick={(e) => e.preventDefault()}>
            {children}
          </a>
        );
      }
      return (
        <a {...rest} href={href}>
          {children}
        </a>
      );
    },
    img({ src, alt }) {
      const source = typeof src === 'string' ? src : undefined;
      if (isLucideSource(source)) return <LucideIconImage src={source} alt={alt ?? ''} />;
      return <img className="guide-image" src={source} alt={alt ?? ''} />;
    },
  };
  return (
    <Markdown
      remarkPlugins={guideRemarkPlugins}
      rehypePlugins={guideRehypePlugins}
      urlTransform={guideUrlTransform}
      components={components}
    >
      {text}
    </Markdown>
  );
}
