// The viewer pane of the Files workspace: a folder's help, a note's load error, or the note in
// preview or as Markdown source (the toolbar, the shortcuts and the paste handler live with the
// source view), with the counts. The front matter is shown read-only; only the details dialog
// and the search switch change it.
import type { PdfExportResult } from '../pdf/exportNoteAsPdf';
import { useMemo, useRef, useState, type ReactNode } from 'react';
import { PreviewFindBar } from '../preview/PreviewFindBar';
import { modifierLabel } from './editorEdits';
import { EditorFooter } from './EditorFooter';
import { joinFrontMatter, type SearchVisibility } from '../notes/noteText';
import { useFrontMatterYaml, type FrontMatterYaml } from '../notes/useFrontMatterYaml';
import { usePasteAsMarkdownReady } from './lazyPasteAsMarkdown';
import { LazyNoteSourceEditor, useNoteSourceEditorReady } from './LazyNoteSourceEditor';
import { NoteViewerHeader, type ViewerMode } from './NoteViewerHeader';
import type { VaultEntry } from '../vault/vaultTypes';

export type { ViewerMode } from './NoteViewerHeader';

export interface NotePreviewProps {
  markdown: string;
  vaultRoot: string;
  fileRelativePath: string;
  pdfExportFileStem: string;
  onPdfExportDone?(result: PdfExportResult): void;
}

export interface NoteEditorPaneProps {
  vaultRoot: string;
  selectedEntry: VaultEntry | null;
  frontMatterYaml: string | null;
  editorText: string;
  savedBody: string;
  loadError: string | null;
  viewerMode: ViewerMode;
  onViewerModeChange(mode: ViewerMode): void;
  onEditorTextChange(text: string): void;
  showFileDiagnostics: boolean;
  saving: boolean;
  /** The note is shown but takes no edits (it is longer than a note may be saved with). */
  readOnly?: boolean;
  onSave(): void;
  searchSwitchBusy: boolean;
  onSetSearchable(searchable: boolean): void;
  onEditDetails(): void;
  /** Renders the note's preview; without it the note shows as source. */
  renderPreview?(props: NotePreviewProps): ReactNode;
  onPdfExportDone?(result: PdfExportResult): void;
}

function visibilityOf(reader: FrontMatterYaml, fullText: string): SearchVisibility {
  try {
    return reader.searchVisibility(fullText);
  } catch {
    // A block whose YAML cannot be read counts as a block without keys.
    return { hasFrontMatter: true, isCurrentMaster: false, includeInSearch: true };
  }
}

// What the search switch and the details badge read: only the note's front matter decides them, so
// a long body is not searched through on every key. Without a kept block, a body that starts a
// block of its own (typed in) is read whole, as the save would write it.
function frontMatterHead(frontMatterYaml: string | null, body: string): string {
  if (frontMatterYaml !== null) return joinFrontMatter(frontMatterYaml, '');
  return /^\uFEFF?---\r?\n/.test(body.slice(0, 8)) ? body : '';
}

export function NoteEditorPane(props: NoteEditorPaneProps) {
  const { selectedEntry: entry, editorText, loadError } = props;
  const [metadataOpen, setMetadataOpen] = useState(false);
  const [metadataFor, setMetadataFor] = useState<string | null>(null);
  // Folded until the user opens it; it then stays open for the next notes.
  const [legendOpen, setLegendOpen] = useState(false);
  const modifier = modifierLabel();
  const entryKey = entry ? `${entry.entryType}:${entry.relativePath}` : null;
  if (metadataFor !== entryKey) {
    setMetadataFor(entryKey);
    setMetadataOpen(false);
  }

  // The search switch and the details badge read the note's YAML; both wait for its reader.
  const shownNote = entry?.entryType === 'markdown' && !loadError;
  const yamlReader = useFrontMatterYaml(shownNote);
  const head = frontMatterHead(props.frontMatterYaml, editorText);
  const showDiagnostics = props.showFileDiagnostics;
  const { visibility, details } = useMemo(
    () => ({
      visibility: shownNote && yamlReader ? visibilityOf(yamlReader, head) : null,
      details: shownNote && yamlReader && showDiagnostics ? yamlReader.fileDetailsStatus(head) : null,
    }),
    [shownNote, yamlReader, head, showDiagnostics],
  );
  const previewHost = useRef<HTMLDivElement>(null);
  const bodyBox = useRef<HTMLDivElement>(null);
  usePasteAsMarkdownReady(shownNote);
  useNoteSourceEditorReady(shownNote);

  if (!entry) {
    return (
      <section className="qv-viewer qv-viewer-empty">
        <h2 className="qv-viewer-title">Select a file or folder</h2>
        <p className="qv-muted">
          Drop <code>.md</code>, <code>.txt</code> or <code>.pdf</code> files on the list to bring them in: onto a folder&apos;s row to put them in that folder,
          anywhere else for the top of the vault. Markdown files are copied in as they are; text and PDF files open the save dialog first, where you set their
          details.
        </p>
      </section>
    );
  }

  const isNote = entry.entryType === 'markdown';
  const dirty = isNote && !loadError && editorText !== props.savedBody;
  const showPreview = props.viewerMode === 'preview' && props.renderPreview !== undefined;

  let body: ReactNode;
  if (!isNote) {
    body = (
      <p className="qv-muted qv-viewer-help">
        Click the chevron in the list to expand or collapse this folder. Drag rows in the list to move items into or out of folders. Drag <code>.md</code>,{' '}
        <code>.txt</code>, or <code>.pdf</code> files from your file manager onto this row or the list to bring them in (Markdown copies in; PDF opens
        classified save). Right-click the folder row to create a sub-folder here.
      </p>
    );
  } else if (loadError) {
    body = <p className="qv-error-text">{loadError}</p>;
  } else if (showPreview) {
    body = (
      <>
        <div className="qv-viewer-preview" ref={previewHost}>
          {props.renderPreview!({
            markdown: editorText,
            vaultRoot: props.vaultRoot,
            fileRelativePath: entry.relativePath,
            pdfExportFileStem: entry.name.replace(/\.md$/i, ''),
            onPdfExportDone: props.onPdfExportDone,
          })}
        </div>
        <EditorFooter text={editorText} noteKey={entryKey} modifier={modifier} />
      </>
    );
  } else {
    body = (
      <>
        {props.showFileDiagnostics && props.frontMatterYaml !== null ? (
          <div className="qv-metadata-box">
            <div className="qv-metadata-head">
              <span>Metadata (read-only)</span>
              <button type="button" className="qv-chip" onClick={() => setMetadataOpen((o) => !o)}>
                {metadataOpen ? 'Hide' : 'Show'}
              </button>
            </div>
            {metadataOpen ? (
              <>
                <p className="qv-muted">
                  Edit this block only through <em>Edit details…</em>.
                </p>
                <pre className="qv-metadata-yaml">{`---\n${props.frontMatterYaml}\n---`}</pre>
              </>
            ) : null}
          </div>
        ) : null}
        <LazyNoteSourceEditor
          noteKey={entryKey}
          text={editorText}
          readOnly={props.readOnly ?? false}
          modifier={modifier}
          onTextChange={props.onEditorTextChange}
        />
        <EditorFooter
          text={editorText}
          noteKey={entryKey}
          modifier={modifier}
          legend={props.readOnly ? undefined : { open: legendOpen, onToggle: () => setLegendOpen((o) => !o) }}
        />
      </>
    );
  }

  return (
    <section className="qv-viewer" aria-label="Viewer" data-viewer-mode={props.viewerMode}>
      <NoteViewerHeader
        entry={entry}
        readyNote={isNote && !loadError}
        details={details}
        visibility={visibility}
        dirty={dirty}
        saving={props.saving}
        busy={props.saving || props.searchSwitchBusy}
        showPreview={showPreview}
        showFileDiagnostics={props.showFileDiagnostics}
        onSave={props.onSave}
        onSetSearchable={props.onSetSearchable}
        onEditDetails={props.onEditDetails}
        onViewerModeChange={props.onViewerModeChange}
      />
      {isNote && !loadError && showPreview ? <PreviewFindBar key={entryKey} host={previewHost} scroller={bodyBox} /> : null}
      <div className="qv-viewer-body" ref={bodyBox} tabIndex={-1}>
        {body}
      </div>
    </section>
  );
}
