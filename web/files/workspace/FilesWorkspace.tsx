// The Files workspace: the first-run screens while no vault is open, otherwise the sidebar beside
// the viewer pane. It holds which note is open and its edits, the unsaved-changes question, the
// expanded folders, the recent files, the two message lines and the dialogs' requests, and it
// drops every note read whose reply comes back after the vault changed.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState, type PointerEvent } from 'react';
import { invoke } from '../../shell/ipc';
import { confirmInPage } from '../../shell/pageDialogs';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { embedText, indexNoteEmbedding, indexNoteEmbeddings } from '../embeddings/embeddingClient';
import { isSaveShortcut } from '../editor/editorEdits';
import { currentFolderOf, withAncestorsExpanded, withFoldersExpanded } from '../sidebar/fileTree';
import { FilesSidebar } from '../sidebar/FilesSidebar';
import { FirstRunScreen } from './FirstRunScreen';
import { joinFrontMatter, splitFrontMatter } from '../notes/noteText';
import { NoteEditorPane, type ViewerMode } from '../editor/NoteEditorPane';
import { largeNoteSavedNotice, richPreviewCharLimit } from '../intake/noteIntake';
import { errorMessageText } from '../../shell/errorText';
import { normalizePath } from '../search/searchRanking';
import type { SearchTuningProps, SemanticStrictness, VaultEntry } from '../vault/vaultTypes';
import { useOpenNoteEmbedding } from '../embeddings/useOpenNoteEmbedding';
import { catchUpVaultEmbeddings } from '../embeddings/embeddingCatchUp';
import { useVaultIntakeDialog } from '../intake/VaultIntakeDialogProvider';
import { addVaultRecent, readVaultRecents, type VaultRecent } from '../vault/vaultRecents';
import {
  ClassifiedSaveSlot,
  NoteDetailsSlot,
  PromptFlowSlot,
  QuickOpenSlot,
  renderNotePreview,
  useFileOperations,
  type ClassifiedSavePreset,
  type PromptFlowRequest,
} from './workspaceSlots';
import '../files.css';

export interface RankedSelection {
  scores: Record<string, number>;
}

export interface FilesWorkspaceHandle {
  queuePdfClassifiedImports(paths: string[]): void;
}

export interface FilesWorkspaceProps extends SearchTuningProps {
  saveFolderRoot: string | null;
  bootstrapDone: boolean;
  suggestedDefaultPath: string | null;
  entries: VaultEntry[];
  loading: boolean;
  error: string | null;
  vaultPickError: string | null;
  pendingWelcomeRelativePath: string | null;
  onWelcomeOpened(): void;
  onRefresh(): Promise<void>;
  onCreateRecommendedFolder(): Promise<void>;
  onChooseEmptyLibraryFolder(): Promise<void>;
  onChooseExistingLibraryFolder(): Promise<void>;
  onRetrySuggestDefaultVault(): Promise<void>;
  showFileDiagnostics: boolean;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  onRefreshPromptTemplates(): Promise<void>;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
  onAddCompiledPromptToChat(text: string): void;
  rankedChatResetNonce: number;
  /** False while another workspace is shown: this one then takes no keys and opens nothing. */
  active?: boolean;
}

export const ERROR_MESSAGE_MS = 12_000;
export const STATUS_MESSAGE_MS = 3_000;
export const SIDEBAR_MIN_PX = 260;
export const SIDEBAR_MAX_PX = 560;
export const DISCARD_QUESTION = 'Discard unsaved changes to this file?';
const PROMPT_CREATED_MS = 2_500;

/** A back-end note's body starts with the blank line after its front matter; the editor leaves it out. */
export function editorBodyOf(text: string): { frontMatterYaml: string | null; body: string } {
  const split = splitFrontMatter(text);
  return {
    frontMatterYaml: split.frontMatterYaml,
    body: split.frontMatterYaml === null ? split.body : split.body.replace(/^\r?\n/, ''),
  };
}

function noteEntryFor(relativePath: string): VaultEntry {
  const path = normalizePath(relativePath);
  return { entryType: 'markdown', relativePath: path, name: path.slice(path.lastIndexOf('/') + 1) };
}

interface OpenNote {
  frontMatterYaml: string | null;
  editorText: string;
  savedBody: string;
  loadError: string | null;
}

const NO_NOTE: OpenNote = { frontMatterYaml: null, editorText: '', savedBody: '', loadError: null };

/** A message that clears itself after a while unless it is held. */
function useTimedMessage(ms: number, held = false) {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    if (text === null || held) return;
    const timer = setTimeout(() => setText(null), ms);
    return () => clearTimeout(timer);
  }, [text, ms, held]);
  return [text, setText] as const;
}

export const FilesWorkspace = forwardRef<FilesWorkspaceHandle, FilesWorkspaceProps>(function FilesWorkspace(props, ref) {
  const { saveFolderRoot: vaultRoot, entries, onRefresh } = props;
  const intake = useVaultIntakeDialog();

  const [selected, setSelected] = useState<VaultEntry | null>(null);
  const [note, setNote] = useState<OpenNote>(NO_NOTE);
  const [viewerMode, setViewerMode] = useState<ViewerMode>('preview');
  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [recents, setRecents] = useState<VaultRecent[]>(() => readVaultRecents(vaultRoot));
  const [recentsOpen, setRecentsOpen] = useState(false);
  const [searchText, setSearchText] = useState('');
  const [quickOpen, setQuickOpen] = useState(false);
  const [saveRequest, setSaveRequest] = useState<{ open: boolean; preset: ClassifiedSavePreset | null; dest: string | null; form: number }>({
    open: false,
    preset: null,
    dest: null,
    form: 0,
  });
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [sidebarWidth, setSidebarWidth] = useState(320);
  const [saving, setSaving] = useState(false);
  const [searchBusy, setSearchBusy] = useState(false);
  const [promptRequest, setPromptRequest] = useState<PromptFlowRequest | null>(null);
  const [promptBusy, setPromptBusy] = useState(false);
  const [promptCreated, setPromptCreated] = useState(false);

  const rootRef = useRef(vaultRoot);
  rootRef.current = vaultRoot;
  const noteRef = useRef(note);
  noteRef.current = note;
  const selectedRef = useRef(selected);
  selectedRef.current = selected;

  const [errorText, setErrorText] = useTimedMessage(ERROR_MESSAGE_MS);
  const fileOps = useFileOperations({
    vaultRoot: vaultRoot ?? '',
    entries,
    selectedEntry: selected,
    currentFolder: currentFolderOf(selected),
    setError: (m) => setErrorText(m),
    setStatus: (m) => setStatusText(m),
    refresh: onRefresh,
    openClassifiedSave: (preset, dest) => openClassifiedSave(preset, dest),
    expandFolders: (folders) => setExpanded((s) => withFoldersExpanded(s, folders)),
    setSelectedEntry: (entry) => setSelected(entry),
    openNoteText: () => joinFrontMatter(noteRef.current.frontMatterYaml, noteRef.current.editorText),
    openNoteDirty: () => hasUnsavedEdits(),
    reloadOpenNote: async () => {
      const root = rootRef.current;
      const open = selectedRef.current;
      if (!root || open?.entryType !== 'markdown') return;
      fillFromText(await invoke<string>('read_vault_markdown_file', { vaultRoot: root, relativePath: open.relativePath }));
    },
    updateExpanded: (update) => setExpanded((s) => update(s)),
    closeClassifiedSave: () => setSaveRequest((r) => ({ ...r, open: false, preset: null })),
  });
  const [statusText, setStatusText] = useTimedMessage(STATUS_MESSAGE_MS, fileOps.pdfChecking);
  const showError = useCallback((err: unknown) => setErrorText(errorMessageText(err)), [setErrorText]);

  const hasUnsavedEdits = () => {
    const s = selectedRef.current;
    const n = noteRef.current;
    return s?.entryType === 'markdown' && n.loadError === null && n.editorText !== n.savedBody;
  };

  const relist = useCallback(() => onRefresh().catch(() => undefined), [onRefresh]);

  const revealPath = useCallback((path: string) => setExpanded((s) => withAncestorsExpanded(s, [path])), []);

  const fillFromText = useCallback((text: string) => {
    const { frontMatterYaml, body } = editorBodyOf(text);
    setNote({ frontMatterYaml, editorText: body, savedBody: body, loadError: null });
    return body;
  }, []);

  const rememberRecent = useCallback((root: string, path: string) => {
    addVaultRecent(root, path);
    setRecents(readVaultRecents(root));
  }, []);

  const openNote = useCallback(
    async (entry: VaultEntry) => {
      const root = rootRef.current;
      if (!root) return;
      setSelected(entry);
      setNote(NO_NOTE);
      try {
        const text = await invoke<string>('read_vault_markdown_file', { vaultRoot: root, relativePath: entry.relativePath });
        if (rootRef.current !== root) return;
        const body = fillFromText(text);
        setViewerMode(body.length > richPreviewCharLimit ? 'source' : 'preview');
        rememberRecent(root, entry.relativePath);
      } catch (err) {
        if (rootRef.current !== root) return;
        setNote({ ...NO_NOTE, loadError: errorMessageText(err) });
      }
    },
    [fillFromText, rememberRecent],
  );

  const selectEntry = useCallback(
    async (entry: VaultEntry, reveal: boolean) => {
      if (hasUnsavedEdits() && !(await confirmInPage(DISCARD_QUESTION))) return;
      if (reveal) revealPath(entry.relativePath);
      if (entry.entryType === 'directory') {
        setSelected(entry);
        setNote(NO_NOTE);
        return;
      }
      await openNote(entry);
    },
    [openNote, revealPath],
  );

  /** Opens a note after an operation; with unsaved edits in another note the user is asked first. */
  const openAfterOperation = useCallback(
    async (relativePath: string) => {
      const path = normalizePath(relativePath);
      const current = selectedRef.current;
      const same = current?.entryType === 'markdown' && normalizePath(current.relativePath) === path;
      if (!same && hasUnsavedEdits() && !(await confirmInPage(DISCARD_QUESTION))) return false;
      revealPath(path);
      await openNote(noteEntryFor(path));
      return true;
    },
    [openNote, revealPath],
  );

  // A vault change starts the workspace afresh; quick open and the save request stay.
  const [shownRoot, setShownRoot] = useState(vaultRoot);
  if (shownRoot !== vaultRoot) {
    setShownRoot(vaultRoot);
    setSelected(null);
    setNote(NO_NOTE);
    setExpanded(new Set());
    setErrorText(null);
    setStatusText(null);
    setSearchText('');
    setViewerMode('preview');
    setRecentsOpen(false);
    setRecents(readVaultRecents(vaultRoot));
    setDetailsOpen(false);
  }

  // Changing the selected entry closes the note-details dialog.
  const selectedKey = selected ? `${selected.entryType}:${selected.relativePath}` : null;
  useEffect(() => setDetailsOpen(false), [selectedKey]);

  const { pendingWelcomeRelativePath, onWelcomeOpened, loading } = props;
  useEffect(() => {
    if (!pendingWelcomeRelativePath || !vaultRoot || loading) return;
    const wanted = normalizePath(pendingWelcomeRelativePath);
    const entry = entries.find((e) => e.entryType === 'markdown' && normalizePath(e.relativePath) === wanted);
    if (!entry) return;
    revealPath(entry.relativePath);
    void openNote(entry);
    onWelcomeOpened();
  }, [pendingWelcomeRelativePath, vaultRoot, loading, entries, openNote, onWelcomeOpened, revealPath]);

  const active = props.active !== false;
  // A quick-open list left open would keep reading the arrow keys and Enter out of sight.
  if (!active && quickOpen) setQuickOpen(false);
  useEffect(() => {
    if (!vaultRoot || !active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || (e.key !== 'p' && e.key !== 'P')) return;
      e.preventDefault();
      e.stopPropagation();
      setQuickOpen((o) => !o);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [vaultRoot, active]);

  const save = useCallback(async () => {
    const root = rootRef.current;
    const entry = selectedRef.current;
    const current = noteRef.current;
    if (!root || entry?.entryType !== 'markdown' || current.loadError !== null) return;
    const body = current.editorText;
    if (!(await intake.ensureBodySaveAllowed(body))) return;
    const notice = largeNoteSavedNotice(body);
    const fullText = joinFrontMatter(current.frontMatterYaml, body);
    setSaving(true);
    try {
      await invoke('write_vault_markdown_file', { vaultRoot: root, relativePath: entry.relativePath, content: fullText });
      void indexNoteEmbedding(root, entry.relativePath, fullText).catch(() => undefined);
      setNote((n) => ({ ...n, savedBody: body }));
      setErrorText(null);
      setStatusText(notice ?? 'Saved.');
      await relist();
    } catch (err) {
      showError(err);
    } finally {
      setSaving(false);
    }
  }, [intake, relist, setErrorText, setStatusText, showError]);

  const savingRef = useRef(saving);
  savingRef.current = saving;
  useEffect(() => {
    if (!active) return;
    const onKey = (e: KeyboardEvent) => {
      if (!isSaveShortcut(e) || !hasUnsavedEdits() || savingRef.current) return;
      e.preventDefault();
      void save();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [save, active]);

  const setSearchable = useCallback(
    async (searchable: boolean) => {
      const root = rootRef.current;
      const entry = selectedRef.current;
      if (!root || !entry) return;
      setSearchBusy(true);
      setErrorText(null);
      try {
        await invoke('set_vault_markdown_searchable', { vaultRoot: root, relativePath: entry.relativePath, searchable });
        const text = await invoke<string>('read_vault_markdown_file', { vaultRoot: root, relativePath: entry.relativePath });
        if (rootRef.current !== root) return;
        fillFromText(text);
        setStatusText(searchable ? 'This file is included in vault search.' : 'Excluded from vault search.');
        void indexNoteEmbedding(root, entry.relativePath, text).catch(() => undefined);
        await relist();
      } catch (err) {
        showError(err);
      } finally {
        setSearchBusy(false);
      }
    },
    [fillFromText, relist, setErrorText, setStatusText, showError],
  );

  function openClassifiedSave(preset: ClassifiedSavePreset | null, dest?: string) {
    setSaveRequest((r) => ({ open: true, preset, dest: dest ?? null, form: r.form + 1 }));
  }

  const onClassifiedSaved = useCallback(
    async (relativePath: string, touchedPaths: string[]) => {
      const root = rootRef.current;
      await openAfterOperation(relativePath);
      setErrorText(null);
      setStatusText(`Saved classified note "${relativePath}".`);
      if (root && touchedPaths.length > 0) void indexNoteEmbeddings(root, touchedPaths).catch(() => undefined);
      await relist();
    },
    [openAfterOperation, relist, setErrorText, setStatusText],
  );

  const onDetailsApplied = useCallback(
    async (newPath: string, touchedPaths: string[]) => {
      const root = rootRef.current;
      if (!root) return;
      try {
        const text = await invoke<string>('read_vault_markdown_file', { vaultRoot: root, relativePath: newPath });
        if (rootRef.current !== root) return;
        fillFromText(text);
        rememberRecent(root, newPath);
        setSelected(noteEntryFor(newPath));
        revealPath(newPath);
        setStatusText('File details saved.');
        if (touchedPaths.length > 0) void indexNoteEmbeddings(root, touchedPaths).catch(() => undefined);
        await relist();
      } catch (err) {
        showError(err);
      }
    },
    [fillFromText, rememberRecent, revealPath, relist, setStatusText, showError],
  );

  useImperativeHandle(ref, () => ({ queuePdfClassifiedImports: (paths) => fileOps.queuePdfClassifiedImports?.(paths) }), [fileOps]);

  // Every finished listing may have left rows without an embedding (a save, a pack install, an
  // import, a change made outside the program); the queue asks the index which.
  const listingLoading = props.loading;
  useEffect(() => {
    if (!listingLoading) catchUpVaultEmbeddings(vaultRoot);
  }, [vaultRoot, entries, listingLoading]);

  useOpenNoteEmbedding({
    vaultRoot,
    relativePath: selected?.entryType === 'markdown' ? selected.relativePath : null,
    loadError: note.loadError,
    savedFullText: joinFrontMatter(note.frontMatterYaml, note.savedBody),
  });

  const workspaceRef = useRef<HTMLDivElement>(null);
  const startResize = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const left = workspaceRef.current?.getBoundingClientRect().left ?? 0;
    const move = (ev: globalThis.PointerEvent) =>
      setSidebarWidth(Math.min(SIDEBAR_MAX_PX, Math.max(SIDEBAR_MIN_PX, Math.round(ev.clientX - left))));
    const end = () => {
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', end);
      window.removeEventListener('pointercancel', end);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', end);
    window.addEventListener('pointercancel', end);
  };

  const createdTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (createdTimer.current && clearTimeout(createdTimer.current)), []);
  const onRankedListChanged = useCallback(() => setPromptCreated(false), []);
  const onSelectFromSidebar = useCallback((entry: VaultEntry, reveal: boolean) => void selectEntry(entry, reveal), [selectEntry]);

  const messages = useMemo(
    () =>
      errorText || statusText ? (
        <div className="qv-messages" role="status" aria-live="polite">
          {errorText ? (
            <div className="qv-message qv-message-error" role="alert">
              <span>{errorText}</span>
              <button type="button" className="qv-chip" onClick={() => setErrorText(null)}>
                Dismiss
              </button>
            </div>
          ) : null}
          {statusText ? <div className="qv-message qv-message-status">{statusText}</div> : null}
        </div>
      ) : null,
    [errorText, statusText, setErrorText],
  );

  if (!vaultRoot) {
    return (
      <div className="qv-files-viewer qv-files-first-run">
        <FirstRunScreen
          bootstrapDone={props.bootstrapDone}
          suggestedDefaultPath={props.suggestedDefaultPath}
          error={props.error}
          vaultPickError={props.vaultPickError}
          onCreateRecommendedFolder={() => void props.onCreateRecommendedFolder()}
          onChooseEmptyLibraryFolder={() => void props.onChooseEmptyLibraryFolder()}
          onChooseExistingLibraryFolder={() => void props.onChooseExistingLibraryFolder()}
          onRetrySuggestDefaultVault={() => void props.onRetrySuggestDefaultVault()}
        />
        {messages}
      </div>
    );
  }

  const preset = saveRequest.preset;
  return (
    <div className="qv-files-viewer qv-files-workspace" ref={workspaceRef}>
      <div className="qv-files-sidebar" style={{ width: sidebarWidth }}>
        <FilesSidebar
          vaultRoot={vaultRoot}
          entries={entries}
          loading={props.loading}
          error={props.error}
          searchText={searchText}
          onSearchTextChange={setSearchText}
          semanticStrictness={props.semanticStrictness}
          onSetSemanticStrictness={props.onSetSemanticStrictness}
          showSemanticDebugScores={props.showSemanticDebugScores}
          showSearchMatchBadges={props.showSearchMatchBadges}
          semanticThresholdBias={props.semanticThresholdBias}
          semanticMaxExpansion={props.semanticMaxExpansion}
          embedText={embedText}
          selectedEntry={selected}
          expanded={expanded}
          onExpandedChange={setExpanded}
          onSelectEntry={onSelectFromSidebar}
          recents={recents}
          recentsOpen={recentsOpen}
          onToggleRecents={() => setRecentsOpen((o) => !o)}
          onNewFile={() => openClassifiedSave(null)}
          onAddFile={fileOps.addFile}
          pdfChecking={fileOps.pdfChecking}
          onRefresh={() => void relist()}
          onRankedSelectionChange={props.onRankedSelectionChange}
          rankedChatResetNonce={props.rankedChatResetNonce}
          onCreatePrompt={(ranked, manualSelection) => {
            setPromptCreated(false);
            setErrorText(null);
            setPromptRequest({ ranked, manualSelection });
          }}
          createPromptBusy={promptBusy}
          promptCreated={promptCreated}
          onRankedListChanged={onRankedListChanged}
          titleUpdateOffer={fileOps.titleUpdateOffer}
          dragState={fileOps.dragState}
          onRowPointerDown={fileOps.onRowPointerDown}
          consumeDragClick={fileOps.consumeDragClick}
          onRowContextMenu={fileOps.onRowContextMenu}
          onBackgroundContextMenu={fileOps.onBackgroundContextMenu}
          onClearError={() => setErrorText(null)}
        />
      </div>
      <div
        className="qv-sidebar-resizer"
        role="separator"
        aria-orientation="vertical"
        aria-label="Resize sidebar"
        aria-valuenow={sidebarWidth}
        aria-valuemin={SIDEBAR_MIN_PX}
        aria-valuemax={SIDEBAR_MAX_PX}
        onPointerDown={startResize}
      />
      <div className="qv-files-main">
        <NoteEditorPane
          vaultRoot={vaultRoot}
          selectedEntry={selected}
          frontMatterYaml={note.frontMatterYaml}
          editorText={note.editorText}
          savedBody={note.savedBody}
          loadError={note.loadError}
          viewerMode={viewerMode}
          onViewerModeChange={setViewerMode}
          onEditorTextChange={(text) => setNote((n) => ({ ...n, editorText: text }))}
          showFileDiagnostics={props.showFileDiagnostics}
          saving={saving}
          onSave={() => void save()}
          searchSwitchBusy={searchBusy}
          onSetSearchable={(v) => void setSearchable(v)}
          onEditDetails={() => setDetailsOpen(true)}
          renderPreview={renderNotePreview}
          onPdfExportDone={(result) => {
            if (result.ok) {
              setErrorText(null);
              setStatusText('File downloaded successfully.');
            } else if (result.reason === 'error') setErrorText(result.detail);
          }}
        />
      </div>
      <ClassifiedSaveSlot
        open={saveRequest.open}
        vaultRoot={vaultRoot}
        defaultParentRelative={saveRequest.dest ?? currentFolderOf(selected)}
        variant={preset?.docType === 'prompt' ? 'compiled-prompt' : 'default'}
        initialBody={preset?.body ?? ''}
        initialDocType={preset?.docType}
        initialTitle={preset?.title}
        initialCategory={preset?.category}
        formKey={saveRequest.form}
        vaultTaxonomy={props.vaultTaxonomy}
        onClose={() => {
          setSaveRequest((r) => ({ ...r, open: false, preset: null }));
          fileOps.afterClassifiedSaveClosed?.();
        }}
        onSaved={(path, touched) => {
          fileOps.afterClassifiedSaved?.();
          void onClassifiedSaved(path, touched);
        }}
      />
      {selected?.entryType === 'markdown' ? (
        <NoteDetailsSlot
          open={detailsOpen}
          vaultRoot={vaultRoot}
          relativePath={selected.relativePath}
          fullText={joinFrontMatter(note.frontMatterYaml, note.editorText)}
          savedFullText={joinFrontMatter(note.frontMatterYaml, note.savedBody)}
          vaultTaxonomy={props.vaultTaxonomy}
          onClose={() => setDetailsOpen(false)}
          onApplied={(path, touched) => void onDetailsApplied(path, touched)}
        />
      ) : null}
      <QuickOpenSlot
        open={quickOpen}
        vaultRoot={vaultRoot}
        entries={entries}
        recents={recents}
        onClose={() => setQuickOpen(false)}
        onPick={(entry) => {
          setQuickOpen(false);
          void selectEntry(entry, true);
        }}
      />
      <PromptFlowSlot
        request={promptRequest}
        vaultRoot={vaultRoot}
        vaultTaxonomy={props.vaultTaxonomy}
        vaultPromptOutputPresets={props.vaultPromptOutputPresets}
        vaultPromptTemplates={props.vaultPromptTemplates}
        onBusyChange={setPromptBusy}
        onDone={() => setPromptRequest(null)}
        onStatus={(m) => setStatusText(m)}
        onError={(m) => setErrorText(m)}
        onNotesRewritten={(paths) => {
          if (paths.length > 0) void indexNoteEmbeddings(vaultRoot, paths).catch(() => undefined);
          void relist();
        }}
        onAddCompiledPromptToChat={props.onAddCompiledPromptToChat}
        onSaveCompiledPrompt={(p) => openClassifiedSave({ ...p, docType: 'prompt' })}
        onTemplateSaved={() => void props.onRefreshPromptTemplates()}
        onCopied={() => {
          setPromptCreated(true);
          if (createdTimer.current) clearTimeout(createdTimer.current);
          createdTimer.current = setTimeout(() => setPromptCreated(false), PROMPT_CREATED_MS);
        }}
      />
      {fileOps.overlays ?? null}
      {messages}
    </div>
  );
});
