// The viewer pane of the Files workspace: a folder's help, a note's load error, or the note in
// preview or as Markdown source with the toolbar, the shortcuts, the paste handler and the
// counts. The front matter is shown read-only; only the details dialog and the search switch
// change it.
import type { PdfExportResult } from '../pdf/exportNoteAsPdf';
import { useCallback, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore, type ClipboardEvent, type KeyboardEvent, type ReactNode } from 'react';
import {
  getEmbeddingModelState,
  getNoteEmbeddingState,
  subscribeEmbeddingModelState,
  subscribeNoteEmbeddingState,
} from '../embeddings/embeddingClient';
import { EDITS, editorShortcutEdit, insertTextEdit, modifierLabel, type Edit, type EditName } from './editorEdits';
import { EditorFooter } from './EditorFooter';
import { changeKindOf, EditHistory, guessChangeKind, historyShortcut, type ChangeKind, type EditorSnapshot } from './editorHistory';
import { MarkdownToolbar } from './MarkdownToolbar';
import { fileDetailsBadgeStyle, joinFrontMatter, type SearchVisibility } from '../notes/noteText';
import { useFrontMatterYaml, type FrontMatterYaml } from '../notes/useFrontMatterYaml';
import { pasteAsMarkdownSoon, usePasteAsMarkdownReady } from './lazyPasteAsMarkdown';
import type { VaultEntry } from '../vault/vaultTypes';

export type ViewerMode = 'source' | 'preview';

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

const EMBEDDING_LABEL = { queued: 'Queued', embedding: 'Embedding…', indexed: 'Indexed', failed: 'Failed' } as const;

function EmbeddingBadge({ path }: { path: string }) {
  const state = useSyncExternalStore(subscribeNoteEmbeddingState, () => getNoteEmbeddingState(path));
  const label = state ? EMBEDDING_LABEL[state.state] : 'Idle';
  const title =
    state === null
      ? 'No embedding activity yet in this app session.'
      : state.state === 'failed' && state.error
        ? `Embedding failed: ${state.error}`
        : undefined;
  const tone = state?.state === 'failed' ? ' qv-badge-danger' : state?.state === 'indexed' ? ' qv-badge-success' : '';
  return (
    <span className={`qv-badge${tone}`} title={title}>
      {label}
    </span>
  );
}

function ModelNotice() {
  const model = useSyncExternalStore(subscribeEmbeddingModelState, getEmbeddingModelState);
  if (model.phase === 'downloading')
    return (
      <p className="qv-model-notice">
        Installing AI embedding model ({model.progressPct}%). Keep internet connected for this first-time setup.
      </p>
    );
  if (model.phase === 'failed')
    return (
      <p className="qv-model-notice qv-error-text">
        Could not download AI embedding model. Please connect to the internet and save or import again.{' '}
        {model.detail ? `(${model.detail})` : null}
      </p>
    );
  return null;
}

function snapshotOf(area: HTMLTextAreaElement): EditorSnapshot {
  return { text: area.value, selection: selectionOf(area) };
}

function selectionOf(area: HTMLTextAreaElement) {
  return { start: area.selectionStart, end: area.selectionEnd };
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
  const textareaRef = useRef<HTMLTextAreaElement | null>(null);
  const [metadataOpen, setMetadataOpen] = useState(false);
  const [metadataFor, setMetadataFor] = useState<string | null>(null);
  const modifier = modifierLabel();
  const entryKey = entry ? `${entry.entryType}:${entry.relativePath}` : null;
  if (metadataFor !== entryKey) {
    setMetadataFor(entryKey);
    setMetadataOpen(false);
  }

  // The undo history of the open note. It is the note's alone: another note, or a text that came
  // from elsewhere (the file read again), starts it afresh; saving leaves it as it is.
  const history = useRef(new EditHistory());
  const known = useRef<EditorSnapshot>({ text: editorText, selection: { start: 0, end: 0 } });
  const knownEntry = useRef(entryKey);
  if (knownEntry.current !== entryKey || known.current.text !== editorText) {
    knownEntry.current = entryKey;
    history.current.clear();
    known.current = { text: editorText, selection: { start: editorText.length, end: editorText.length } };
  }
  // The selection and kind before the input the text area is about to make; its text is the known one.
  const pendingInput = useRef<{ selection: EditorSnapshot['selection']; kind: ChangeKind } | null>(null);
  // The text the text area holds. It is left to the text area while typing (no text property is
  // given to it, so rendering never writes or reads the whole text back), and written only when
  // the text comes from elsewhere: another note, undo, a command, the file read again.
  const domText = useRef<{ area: HTMLTextAreaElement | null; text: string | null }>({ area: null, text: null });

  const onEditorTextChange = props.onEditorTextChange;
  const show = useCallback(
    (next: EditorSnapshot) => {
      known.current = next;
      onEditorTextChange(next.text);
      requestAnimationFrame(() => {
        const now = textareaRef.current;
        if (!now) return;
        now.focus();
        now.setSelectionRange(next.selection.start, next.selection.end);
      });
    },
    [onEditorTextChange],
  );
  const apply = useCallback(
    (edit: Edit) => {
      const area = textareaRef.current;
      if (!area) return;
      const before = snapshotOf(area);
      const result = edit(before.text, before.selection);
      history.current.record(before, result, 'command');
      show(result);
    },
    [show],
  );
  const travel = useCallback(
    (way: 'undo' | 'redo') => {
      const now = known.current.text;
      const next = way === 'undo' ? history.current.undo(now) : history.current.redo(now);
      if (next) show(next);
    },
    [show],
  );
  // The engine's own undo (a context menu, an edit menu) would work on a history that does not
  // match the page's text; it is answered from the editor's history instead. The state before
  // every other input is kept for the change it makes.
  const travelRef = useRef(travel);
  travelRef.current = travel;
  const onBeforeInput = useRef((event: Event) => {
    const input = event as InputEvent;
    const area = input.target as HTMLTextAreaElement;
    if (input.inputType === 'historyUndo' || input.inputType === 'historyRedo') {
      input.preventDefault();
      travelRef.current(input.inputType === 'historyUndo' ? 'undo' : 'redo');
      return;
    }
    pendingInput.current = { selection: selectionOf(area), kind: changeKindOf(input.inputType) };
  }).current;
  const attachTextarea = useCallback(
    (node: HTMLTextAreaElement | null) => {
      textareaRef.current?.removeEventListener('beforeinput', onBeforeInput);
      textareaRef.current = node;
      node?.addEventListener('beforeinput', onBeforeInput);
    },
    [onBeforeInput],
  );
  const onTyped = (area: HTMLTextAreaElement) => {
    // The one read of the whole text a key costs: the text area's new value.
    const after = snapshotOf(area);
    const pending = pendingInput.current;
    pendingInput.current = null;
    const before = pending ? { text: known.current.text, selection: pending.selection } : known.current;
    history.current.record(before, after, pending ? pending.kind : guessChangeKind(before, after));
    known.current = after;
    domText.current = { area, text: after.text };
    onEditorTextChange(after.text);
  };
  useLayoutEffect(() => {
    const area = textareaRef.current;
    if (!area) return;
    if (domText.current.area === area && domText.current.text === editorText) return;
    domText.current = { area, text: editorText };
    if (area.value !== editorText) area.value = editorText;
  });
  const applyNamed = useCallback((name: EditName) => apply(EDITS[name]), [apply]);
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
  usePasteAsMarkdownReady(shownNote);

  if (!entry) {
    return (
      <section className="qv-viewer qv-viewer-empty">
        <h2 className="qv-viewer-title">Select a file or folder</h2>
        <p className="qv-muted">
          You can drop <code>.md</code>, <code>.txt</code>, or <code>.pdf</code> files anywhere on the list panel to import into the save folder
          (Markdown copies in; PDF uses classified save, or onto a specific folder row).
        </p>
      </section>
    );
  }

  const isNote = entry.entryType === 'markdown';
  const dirty = isNote && !loadError && editorText !== props.savedBody;
  const readyNote = isNote && !loadError;
  const busy = props.saving || props.searchSwitchBusy;
  const canPreview = props.renderPreview !== undefined;
  const showPreview = props.viewerMode === 'preview' && canPreview;

  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (props.readOnly) return;
    const way = historyShortcut({ ...e, defaultPrevented: e.defaultPrevented });
    if (way) {
      e.preventDefault();
      travel(way);
      return;
    }
    const name = editorShortcutEdit({ ...e, defaultPrevented: e.defaultPrevented });
    if (!name) return;
    e.preventDefault();
    applyNamed(name);
  };
  const onPaste = (e: ClipboardEvent<HTMLTextAreaElement>) => {
    if (props.readOnly) return;
    const markdown = pasteAsMarkdownSoon(e.clipboardData.getData('text/html'), e.clipboardData.getData('text/plain'));
    if (markdown === null) return;
    e.preventDefault();
    if (typeof markdown === 'string') {
      apply(insertTextEdit(markdown));
      return;
    }
    // The converter was still on its way: the text goes where the paste was made, unless the
    // editor shows another note by then.
    const area = e.currentTarget;
    const pastedInto = entryKey;
    void markdown.then((text) => {
      if (text !== '' && textareaRef.current === area && knownEntry.current === pastedInto) apply(insertTextEdit(text));
    });
  };

  let searchTip: string | undefined;
  if (visibility?.isCurrentMaster) searchTip = 'Current master documents are always included in vault search.';
  else if (dirty) searchTip = 'Save the file before changing search visibility.';

  let body: ReactNode;
  if (!isNote) {
    body = (
      <p className="qv-muted qv-viewer-help">
        Click the chevron in the list to expand or collapse this folder. Drag rows in the list to move items into or out of folders. Drag{' '}
        <code>.md</code>, <code>.txt</code>, or <code>.pdf</code> files from your file manager onto this row or the list to bring them in (Markdown copies in;
        PDF opens classified save). Right-click the folder row to create a sub-folder here.
      </p>
    );
  } else if (loadError) {
    body = <p className="qv-error-text">{loadError}</p>;
  } else if (showPreview) {
    body = (
      <>
        <div className="qv-viewer-preview">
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
        {props.readOnly ? null : (
          <MarkdownToolbar modifier={modifier} onEdit={applyNamed} onInsert={(text) => apply(insertTextEdit(text))} />
        )}
        <textarea
          readOnly={props.readOnly}
          ref={attachTextarea}
          className="qv-editor-text"
          aria-label="Markdown source"
          spellCheck={false}
          onChange={(e) => onTyped(e.target)}
          onKeyDown={onKeyDown}
          onPaste={onPaste}
        />
        <EditorFooter text={editorText} noteKey={entryKey} modifier={modifier} />
      </>
    );
  }

  const dir = entry.relativePath.includes('/') ? entry.relativePath : null;
  return (
    <section className="qv-viewer" aria-label="Viewer" data-viewer-mode={props.viewerMode}>
      <header className="qv-viewer-header">
        <div className="qv-viewer-heading">
          <h2 className="qv-viewer-title">{entry.name}</h2>
          {dir ? (
            <div className="qv-muted qv-viewer-path" title={dir}>
              {dir}
            </div>
          ) : null}
        </div>
        <div className="qv-viewer-badges">
          {details ? (
            <span style={fileDetailsBadgeStyle(details.level)} title={details.hint}>
              {details.label}
            </span>
          ) : null}
          {props.showFileDiagnostics && isNote ? <EmbeddingBadge path={entry.relativePath} /> : null}
        </div>
        {readyNote ? (
          <div className="qv-viewer-actions">
            {props.showFileDiagnostics ? <ModelNotice /> : null}
            <button
              type="button"
              className="qv-button"
              title="Change type, category, tags, and date for this file"
              disabled={props.saving}
              onClick={props.onEditDetails}
            >
              Edit details…
            </button>
            {visibility?.hasFrontMatter ? (
              <label className="qv-search-switch" title={searchTip}>
                <input
                  type="checkbox"
                  checked={visibility.includeInSearch}
                  disabled={visibility.isCurrentMaster || dirty || busy}
                  onChange={(e) => props.onSetSearchable(e.target.checked)}
                />
                Include in vault search
              </label>
            ) : null}
            {dirty || props.saving ? (
              <button type="button" className="qv-button qv-button-primary" title="Save (Ctrl+S)" disabled={props.saving} onClick={props.onSave}>
                {props.saving ? 'Saving…' : 'Save'}
              </button>
            ) : null}
            <div className="qv-segmented" role="group" aria-label="Markdown view">
              <button
                type="button"
                className="qv-segment"
                aria-pressed={!showPreview}
                onClick={() => props.onViewerModeChange('source')}
              >
                Source
              </button>
              <button type="button" className="qv-segment" aria-pressed={showPreview} onClick={() => props.onViewerModeChange('preview')}>
                Preview
              </button>
            </div>
          </div>
        ) : null}
      </header>
      <div className="qv-viewer-body">{body}</div>
    </section>
  );
}
