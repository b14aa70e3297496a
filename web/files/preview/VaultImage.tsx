// A note's own image, read from the vault through the back end as a data address. A load that
// is answered after its inputs changed, or after the image left the page, is ignored. An image
// too large to be shown is named by the back end's message in its place.
import { useEffect, useState } from 'react';
import { readImageDataUrl } from '../vault/noteCommands';
import { isDesktopShell } from '../../shell/window/platform';
import { hasIconScheme } from '../../markdown/iconScheme';
import { resolveNoteImagePath } from './resolveNoteImagePath';
import { backEndTexts } from '../../shell/commands';

export interface VaultImageProps {
  src: string;
  alt?: string;
  title?: string;
  vaultRoot: string;
  fileRelativePath: string;
}

type Shown = { state: 'loading' } | { state: 'loaded'; url: string } | { state: 'failed'; tooLarge?: string };

/** The back end's answer for an image past its size limit. */
function tooLargeMessage(reason: unknown): string | undefined {
  return typeof reason === 'string' && reason.startsWith(backEndTexts.imageTooLargeLead) ? reason : undefined;
}

function isDirectSource(src: string): boolean {
  return /^(https?:\/\/|data:)/.test(src) || hasIconScheme(src);
}

export function VaultImage({ src, alt, title, vaultRoot, fileRelativePath }: VaultImageProps) {
  const [shown, setShown] = useState<Shown>({ state: 'loading' });

  useEffect(() => {
    setShown({ state: 'loading' });
    const source = src.trim();
    if (source === '') return;
    if (isDirectSource(source) || !isDesktopShell()) {
      setShown({ state: 'loaded', url: source });
      return;
    }
    let current = true;
    readImageDataUrl(vaultRoot, resolveNoteImagePath(fileRelativePath, source)).then(
      (url) => {
        if (current) setShown({ state: 'loaded', url });
      },
      (reason: unknown) => {
        if (current) setShown({ state: 'failed', tooLarge: tooLargeMessage(reason) });
      },
    );
    return () => {
      current = false;
    };
  }, [src, vaultRoot, fileRelativePath]);

  if (shown.state === 'loading') return <span className="qv-vault-image-loading">Loading image…</span>;
  if (shown.state === 'failed' && shown.tooLarge) {
    return (
      <span className="qv-vault-image-missing" role="img" aria-label={alt || 'Image too large'}>
        {shown.tooLarge}
      </span>
    );
  }
  if (shown.state === 'failed') {
    return (
      <span className="qv-vault-image-missing" role="img" aria-label={alt || 'Missing image'}>
        Image not found: <code>{src}</code>
      </span>
    );
  }
  return <img className="qv-vault-image" src={shown.url} alt={alt ?? ''} title={title} />;
}
