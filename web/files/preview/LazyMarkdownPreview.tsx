// The preview as the editor and the chat mount it: its code, the Markdown pipeline and the PDF
// generator load only when a preview is first shown.
import { lazy, Suspense } from 'react';
import type { MarkdownPreviewProps } from './MarkdownPreview';

export type { MarkdownPreviewProps, PdfExportResult } from './MarkdownPreview';

const LoadedPreview = lazy(() => import('./MarkdownPreview'));

export function LazyMarkdownPreview(props: MarkdownPreviewProps) {
  return (
    <Suspense fallback={<p className="qv-preview-loading qv-muted">Loading preview…</p>}>
      <LoadedPreview {...props} />
    </Suspense>
  );
}
