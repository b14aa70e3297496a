// The note editor's paste of copied web content, with the HTML-to-Markdown converter in a script
// file of its own: it is fetched when the editor first shows a note, and a paste made before it
// has arrived waits for it. Nothing is lost if it never arrives: the plain text is pasted.
import { useEffect } from 'react';
import { scriptFile } from '../../shell/loading/scriptFile';
import { looksLikeMarkdown } from './looksLikeMarkdown';

const converter = scriptFile<typeof import('./pasteAsMarkdown')>(() => import('./pasteAsMarkdown'));

/** Starts fetching the converter once `wanted` is true. */
export function usePasteAsMarkdownReady(wanted: boolean): void {
  useEffect(() => {
    if (wanted && !converter.now()) converter.load().catch(() => undefined);
  }, [wanted]);
}

/**
 * What a paste of `html` and `plain` inserts: null to paste as usual, the Markdown itself, or,
 * before the converter is in, the text to insert once it is ('' for nothing).
 */
export function pasteAsMarkdownSoon(html: string | null | undefined, plain: string | null | undefined): string | null | Promise<string> {
  if (looksLikeMarkdown(plain ?? '') || !html || html.trim() === '') return null;
  const now = converter.now();
  if (now) return now.markdownForPaste(html, plain);
  return converter.load().then(
    (m) => m.markdownForPaste(html, plain) ?? plain ?? '',
    () => plain ?? '',
  );
}
