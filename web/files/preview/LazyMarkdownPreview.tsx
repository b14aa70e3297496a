// The preview as the editor and the chat mount it: its code, the Markdown pipeline and the PDF
// generator load only when a preview is first shown.
import { lazy, Suspense, type ReactNode } from 'react';
import type { MarkdownPreviewProps } from './MarkdownPreview';

export type { MarkdownPreviewProps, PdfExportResult } from './MarkdownPreview';

const LoadedPreview = lazy(() => import('./MarkdownPreview'));

/** `whileLoading` is shown until the code is there; by default a line saying it is loading. */
export function LazyMarkdownPreview({ whileLoading, ...props }: MarkdownPreviewProps & { whileLoading?: ReactNode }) {
  return (
    <Suspense fallback={whileLoading ?? <p className="qv-preview-loading qv-muted">Loading preview…</p>}>
      <LoadedPreview {...props} />
    </Suspense>
  );
}
