// The rendered view of a note (and of chat messages): safe GitHub-flavoured Markdown with heading
// anchors, highlighted code, inline icons, the note's own images and the PDF export button.
import { useCallback, useEffect, useMemo, useReducer, useRef, useState, useSyncExternalStore } from 'react';
import type { Components } from 'react-markdown';
import { FileDown } from 'lucide-react';
import { hasIconScheme } from '../../markdown/iconScheme';
import { MarkdownLink } from '../../markdown/MarkdownLink';
import { openExternalUrl } from '../../shell/links/openExternalUrl';
import { exportNoteAsPdf, type PdfExportResult } from '../pdf/exportNoteAsPdf';
import { IconImage } from './IconImage';
import { VaultImage } from './VaultImage';
import { BlockElements, planBlocks, taskBudget, unlimitedBudget, type BlockPlan } from './markdownBlocks';
import { afterThisTask } from './nextTask';
import { stripFrontMatter } from './stripFrontMatter';
import './preview.css';

export type { PdfExportResult };

/** Longer bodies are not rendered at all; the Source view still shows them. */
export const RICH_PREVIEW_CHAR_LIMIT = 50_000;

export interface MarkdownPreviewProps {
  markdown: string;
  vaultRoot?: string;
  fileRelativePath?: string;
  pdfExportFileStem?: string;
  onPdfExportDone?(result: PdfExportResult): void;
  /** Parse the whole body in the task that draws it, outside the budget shared by every preview. */
  drawAtOnce?: boolean;
  /** Follows a relative link (to a note or folder of the vault); true when it led somewhere. */
  onLocalLink?(href: string): boolean;
}

function TooLargeNotice({ length }: { length: number }) {
  return (
    <p className="qv-preview-too-large qv-muted">
      This note is too large for rich preview ({length.toLocaleString()} characters; limit {RICH_PREVIEW_CHAR_LIMIT.toLocaleString()}). Use{' '}
      <strong>Source</strong> view to read and edit it.
    </p>
  );
}

const noSubscription = () => () => undefined;

/**
 * The body drawn block by block: what the task's parsing budget leaves for later is drawn in
 * following tasks, so a long note or a chat of many messages never holds the page for long, and a
 * growing reply re-parses only its last block. The final DOM is what one pass over the body gives.
 */
function RenderedMarkdown({ body, components, drawAtOnce }: { body: string; components: Components; drawAtOnce: boolean }) {
  // A server render (used for static markup) has no later tasks, so it draws everything at once.
  const onServer = useSyncExternalStore(
    noSubscription,
    () => false,
    () => true,
  );
  const [, wake] = useReducer((n: number) => n + 1, 0);
  const elements = useRef<BlockElements | null>(null);
  elements.current ??= new BlockElements();
  const earlier = useRef<BlockPlan | undefined>(undefined);
  const plan = planBlocks(body, onServer || drawAtOnce ? unlimitedBudget : taskBudget, earlier.current);
  earlier.current = plan;
  const children = elements.current.render(plan.blocks, components);
  useEffect(() => (plan.complete ? undefined : afterThisTask(wake)));
  return <>{children}</>;
}

export function MarkdownPreview({
  markdown,
  vaultRoot,
  fileRelativePath,
  pdfExportFileStem,
  onPdfExportDone,
  drawAtOnce = false,
  onLocalLink,
}: MarkdownPreviewProps) {
  // Read at the click, so that the link components stay as they are while the vault changes.
  const localLink = useRef(onLocalLink);
  localLink.current = onLocalLink;
  const body = useMemo(() => stripFrontMatter(markdown), [markdown]);
  const containerRef = useRef<HTMLDivElement>(null);
  const [exporting, setExporting] = useState(false);

  const components = useMemo<Components>(
    () => ({
      a({ node: _node, ...props }) {
        return (
          <MarkdownLink
            {...props}
            headingContainer={() => containerRef.current}
            openExternal={openExternalUrl}
            openLocal={(href) => localLink.current?.(href) ?? false}
          />
        );
      },
      img({ node: _node, src, alt, title }) {
        const source = typeof src === 'string' ? src : '';
        if (hasIconScheme(source)) return <IconImage src={source} alt={alt ?? ''} />;
        if (vaultRoot && fileRelativePath && source.trim() !== '' && !source.startsWith('http')) {
          return <VaultImage src={source} alt={alt} title={title} vaultRoot={vaultRoot} fileRelativePath={fileRelativePath} />;
        }
        return <img className="qv-preview-image" src={source || undefined} alt={alt ?? ''} title={title} />;
      },
    }),
    // Built anew only when the note changes: a new component type would reload every image.
    [vaultRoot, fileRelativePath],
  );

  const startExport = useCallback(async () => {
    if (!pdfExportFileStem || body.trim() === '') return;
    setExporting(true);
    try {
      const result = await exportNoteAsPdf(body, pdfExportFileStem);
      onPdfExportDone?.(result);
    } finally {
      setExporting(false);
    }
  }, [body, pdfExportFileStem, onPdfExportDone]);

  if (body.length > RICH_PREVIEW_CHAR_LIMIT) return <TooLargeNotice length={body.length} />;

  return (
    <div className="qv-preview">
      {pdfExportFileStem ? (
        <div className="qv-preview-actions">
          <button type="button" className="qv-button" disabled={exporting || body.trim() === ''} onClick={() => void startExport()}>
            <FileDown size={14} aria-hidden="true" />
            {exporting ? 'Working…' : 'Save PDF as…'}
          </button>
        </div>
      ) : null}
      <div ref={containerRef} className="markdown-preview qv-preview-body">
        <RenderedMarkdown body={body} components={components} drawAtOnce={drawAtOnce} />
      </div>
    </div>
  );
}

export default MarkdownPreview;
