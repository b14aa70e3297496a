// One link of rendered Markdown: an in-page anchor scrolls to its heading, an outside address
// opens in the system browser, a local address goes where the renderer's `openLocal` takes it or
// is inert, and a link without one is left as is.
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
  /** Follows a local address (another note, a folder) when the renderer knows it; true when it did. */
  openLocal?(href: string): boolean;
}

function consumed(action: () => void) {
  return (e: MouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    action();
  };
}

export function MarkdownLink({ href, children, headingContainer, openExternal, openLocal, ...rest }: MarkdownLinkProps) {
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
    const onClick = (e: MouseEvent) => {
      e.preventDefault();
      if (openLocal?.(href!)) e.stopPropagation();
    };
    return (
      <a {...rest} href="#" role="link" onClick={onClick}>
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
