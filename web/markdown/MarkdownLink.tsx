// One link of rendered Markdown: an in-page anchor scrolls to its heading, an outside address
// opens in the system browser, any other address is inert, and a link without one is left as is.
// The opener comes from whoever renders the Markdown, so these pieces need nothing of the shell.
import type { AnchorHTMLAttributes, MouseEvent, ReactNode } from 'react';
import { isExternalHref, isInertLocalHref } from './links';
import { inPageTarget, scrollToHeading } from './headingNavigation';

export interface MarkdownLinkProps extends AnchorHTMLAttributes<HTMLAnchorElement> {
  children?: ReactNode;
  /** The element that holds the rendered headings. */
  headingContainer(): HTMLElement | null;
  /** Opens an outside address in the system browser. */
  openExternal(url: string): Promise<void>;
}

function consumed(action: () => void) {
  return (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    action();
  };
}

export function MarkdownLink({ href, children, headingContainer, openExternal, ...rest }: MarkdownLinkProps) {
  const target = inPageTarget(href);
  if (target !== null) {
    const onClick = consumed(() => {
      const container = headingContainer();
      if (container) scrollToHeading(container, target);
    });
    return (
      <a {...rest} href={href} onClick={onClick}>
        {children}
      </a>
    );
  }
  if (href && isExternalHref(href)) {
    const onClick = consumed(() => void openExternal(href.trim()).catch(() => undefined));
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
}
