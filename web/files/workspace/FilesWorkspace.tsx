// The Files workspace: the first-run screens while no vault is open, otherwise the sidebar beside
// the viewer pane. It holds which note is open and its edits (through `useOpenNote`), the expanded
// folders, the recent files, the two message lines and the dialogs' requests, and it mounts the
// file operations, the preview and the dialogs itself.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useMemo, useRef, useState } from 'react';
import { embedText, indexNoteEmbeddings } from '../embeddings/embeddingClient';
import { catchUpVaultEmbeddings } from '../embeddings/embeddingCatchUp';
import { useOpenNoteEmbedding } from '../embeddings/useOpenNoteEmbedding';
import { NoteEditorPane, type NotePreviewProps } from '../editor/NoteEditorPane';
import type { ClassifiedSavePreset } from '../dialogs/classifiedSavePreset';
import { joinFrontMatter } from '../notes/noteText';
import { useFilesOperations } from '../operations/useFilesOperations';
import { LazyMarkdownPreview } from '../preview/LazyMarkdownPreview';
import { vaultLinkEntry } from '../preview/vaultLinks';
import type { CompiledChatPrompt, PromptFlowRequest } from '../prompt/PromptFlow';
import type { RankedSelection } from '../search/rankedSelection';
import { normalizePath } from '../search/searchRanking';
import { currentFolderOf, withAncestorsExpanded, withFoldersExpanded } from '../sidebar/fileTree';
import { FilesSidebar } from '../sidebar/FilesSidebar';
import type { VaultState } from '../vault/useVaultState';
import { addVaultRecent, moveVaultRecents, readVaultRecents, type VaultRecent } from '../vault/vaultRecents';
import type { VaultEntry } from '../vault/vaultTypes';
import { FirstRunScreen } from './FirstRunScreen';
import { LostVaultNotice, saveNoteCopyAs } from './LostVaultNotice';
import { OverLongNoteNotice, splitNoteIntoParts } from './OverLongNote';
import { maxNoteChars } from '../intake/noteIntake';
import { DISCARD_QUESTION, useOpenNote } from './useOpenNote';
import { confirmInPage } from '../../shell/pageDialogs';
import { errorMessageText } from '../../shell/errorText';
import { SIDEBAR_MAX_PX, SIDEBAR_MIN_PX, useSidebarResize } from './useSidebarResize';
import { useTimedMessage, useWorkspaceMessages } from './useTimedMessage';
import { WorkspaceDialogs, type SaveRequest } from './WorkspaceDialogs';
import '../files.css';

export interface FilesWorkspaceHandle {
  queuePdfClassifiedImports(paths: string[]): void;
}

/** What the Files workspace reads and runs of the open vault's state. */
export type FilesVault = Pick<
  VaultState,
  | 'saveFolderRoot'
  | 'bootstrapDone'
  | 'suggestedDefaultPath'
  | 'entries'
  | 'loading'
  | 'error'
  | 'lostVaultRoot'
  | 'closeLostVault'
  | 'vaultPickError'
  | 'pendingWelcomeRelativePath'
  | 'clearPendingWelcomeOpen'
  | 'refreshFiles'
  | 'createRecommendedFolder'
  | 'chooseEmptyLibraryFolder'
  | 'chooseExistingLibraryFolder'
  | 'retrySuggestDefaultVault'
  | 'semanticStrictness'
  | 'setSemanticStrictness'
  | 'showSemanticDebugScores'
  | 'showSearchMatchBadges'
  | 'semanticThresholdBias'
  | 'semanticMaxExpansion'
  | 'vaultTaxonomy'
  | 'vaultPromptOutputPresets'
  | 'vaultPromptTemplates'
  | 'refreshVaultPromptTemplates'
>;

export interface FilesWorkspaceProps {
  vault: FilesVault;
  showFileDiagnostics: boolean;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
  onAddCompiledPromptToChat(prompt: CompiledChatPrompt): void;
  rankedChatResetNonce: number;
  /** False while another workspace is shown: this one then takes no keys and opens nothing. */
  active?: boolean;
}

export const ERROR_MESSAGE_MS = 12_000;
export const STATUS_MESSAGE_MS = 3_000;
const PROMPT_CREATED_MS = 2_500;

export const FilesWorkspace = forwardRef<FilesWorkspaceHandle, FilesWorkspaceProps>(function FilesWorkspace(props, ref) {
  const { vault } = props;
  const { saveFolderRoot: vaultRoot, entries, refreshFiles: onRefresh } = vault;
  const active = props.active !== false;

  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const [recents, setRecents] = useState<VaultRecent[]>(() => readVaultRecents(vaultRoot));
  const [recentsOpen, setRecentsOpen] = useState(false);
  const [searchText, setSearchText] = useState('');
  const [quickOpen, setQuickOpen] = useState(false);
  const [saveRequest, setSaveRequest] = useState<SaveRequest>({ open: false, preset: null, dest: null, form: 0 });
  const [detailsOpen, setDetailsOpen] = useState(false);
  const [promptRequest, setPromptRequest] = useState<PromptFlowRequest | null>(null);
  const [promptBusy, setPromptBusy] = useState(false);
  const [promptCreated, setPromptCreated] = useState(false);

  const [errorText, setErrorText] = useTimedMessage(ERROR_MESSAGE_MS);
  const relist = useCallback(() => onRefresh().catch(() => undefined), [onRefresh]);
  const revealPath = useCallback((path: string) => setExpanded((s) => withAncestorsExpanded(s, [path])), []);
  const rememberRecent = useCallback((root: string, path: string) => {
    addVaultRecent(root, path);
    setRecents(readVaultRecents(root));
  }, []);
  const opened = useOpenNote({
    vaultRoot,
    active,
    relist,
    setErrorText,
    setStatusText: (m) => setStatusText(m),
    revealPath,
    rememberRecent,
  });
  const { selected, setSelected, note, setNote, openNote, selectEntry, openAfterOperation } = opened;

  const sidebarRef = useRef<HTMLElement>(null);
  const ops = useFilesOperations({
    vaultRoot: vaultRoot || null,
    entries,
    currentFolder: currentFolderOf(selected),
    selected,
    setSelected: (entry) => setSelected(entry),
    openNotePath: selected?.entryType === 'markdown' ? selected.relativePath : null,
    openNoteText: opened.openNoteText,
    openNoteDirty: opened.hasUnsavedEdits,
    moveOpenNote: () => undefined,
    moveRecents: (from, to) => {
      moveVaultRecents(vaultRoot, from, to);
      setRecents(readVaultRecents(vaultRoot));
    },
    reloadOpenNote: opened.reloadOpenNote,
    updateExpanded: (update) => setExpanded((s) => update(s)),
    expandAncestors: (path) => setExpanded((s) => withFoldersExpanded(s, path.includes('/') ? [path.slice(0, path.lastIndexOf('/'))] : [])),
    showError: (m) => setErrorText(m),
    showStatus: (m) => setStatusText(m),
    refresh: onRefresh,
    openClassifiedSave: ({ destinationOverride, ...preset }) => openClassifiedSave(preset, destinationOverride ?? undefined),
    clearClassifiedSave: () => setSaveRequest((r) => ({ ...r, open: false, preset: null })),
    sidebar: sidebarRef,
  });
  const [statusText, setStatusText] = useTimedMessage(STATUS_MESSAGE_MS, ops.pdfReading);

  // A vault change starts the workspace afresh; quick open and the save request stay.
  const [shownRoot, setShownRoot] = useState(vaultRoot);
  if (shownRoot !== vaultRoot) {
    setShownRoot(vaultRoot);
    opened.forgetNote();
    setExpanded(new Set());
    setErrorText(null);
    setStatusText(null);
    setSearchText('');
    setRecentsOpen(false);
    setRecents(readVaultRecents(vaultRoot));
    setDetailsOpen(false);
  }

  // Changing the selected entry closes the note-details dialog.
  const selectedKey = selected ? `${selected.entryType}:${selected.relativePath}` : null;
  useEffect(() => setDetailsOpen(false), [selectedKey]);

  const { pendingWelcomeRelativePath, clearPendingWelcomeOpen: onWelcomeOpened, loading } = vault;
  useEffect(() => {
    if (!pendingWelcomeRelativePath || !vaultRoot || loading) return;
    const wanted = normalizePath(pendingWelcomeRelativePath);
    const entry = entries.find((e) => e.entryType === 'markdown' && normalizePath(e.relativePath) === wanted);
    if (!entry) return;
    revealPath(entry.relativePath);
    void openNote(entry);
    onWelcomeOpened();
  }, [pendingWelcomeRelativePath, vaultRoot, loading, entries, openNote, onWelcomeOpened, revealPath]);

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

  function openClassifiedSave(preset: ClassifiedSavePreset | null, dest?: string) {
    setSaveRequest((r) => ({ open: true, preset, dest: dest ?? null, form: r.form + 1 }));
  }

  const onClassifiedSaved = useCallback(
    async (relativePath: string, touchedPaths: string[]) => {
      const root = vaultRoot;
      await openAfterOperation(relativePath);
      setErrorText(null);
      setStatusText(`Saved classified note "${relativePath}".`);
      if (root && touchedPaths.length > 0) void indexNoteEmbeddings(root, touchedPaths).catch(() => undefined);
      await relist();
    },
    [vaultRoot, openAfterOperation, relist, setErrorText, setStatusText],
  );

  useImperativeHandle(ref, () => ({ queuePdfClassifiedImports: (paths) => ops.queuePdfClassifiedImports(paths) }), [ops]);

  // Every finished listing may have left rows without an embedding (a save, a pack install, an
  // import, a change made outside the program); the queue asks the index which.
  useEffect(() => {
    if (!loading) catchUpVaultEmbeddings(vaultRoot);
  }, [vaultRoot, entries, loading]);

  // Joined once per saved text: a text joined anew on each render (each key typed) would be
  // compared whole with the last one by the effect below.
  const savedFullText = useMemo(() => joinFrontMatter(note.frontMatterYaml, note.savedBody), [note.frontMatterYaml, note.savedBody]);
  useOpenNoteEmbedding({
    vaultRoot,
    relativePath: selected?.entryType === 'markdown' ? selected.relativePath : null,
    loadError: note.loadError,
    savedFullText,
  });

  // A link in the preview to another note or a folder of the vault opens it as a click in the
  // tree would, unsaved-changes question included.
  const followLink = useRef<(notePath: string, href: string) => boolean>(() => false);
  followLink.current = (notePath, href) => {
    const entry = vaultLinkEntry(entries, notePath, href);
    if (!entry) return false;
    void selectEntry(entry, true);
    return true;
  };
  const renderNotePreview = useCallback(
    (p: NotePreviewProps) => (
      <LazyMarkdownPreview
        markdown={p.markdown}
        vaultRoot={p.vaultRoot}
        fileRelativePath={p.fileRelativePath}
        pdfExportFileStem={p.pdfExportFileStem}
        onPdfExportDone={p.onPdfExportDone}
        onLocalLink={(href) => followLink.current(p.fileRelativePath, href)}
      />
    ),
    [],
  );

  const workspaceRef = useRef<HTMLDivElement>(null);
  const { sidebarWidth, startResize } = useSidebarResize(workspaceRef);

  const createdTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (createdTimer.current && clearTimeout(createdTimer.current)), []);
  const onRankedListChanged = useCallback(() => setPromptCreated(false), []);
  const onSelectFromSidebar = useCallback((entry: VaultEntry, reveal: boolean) => void selectEntry(entry, reveal), [selectEntry]);
  const dismissError = useCallback(() => setErrorText(null), [setErrorText]);

  // The text last written by "Save as…" while the vault's folder is gone: closing the vault after
  // that loses nothing, so it asks no question.
  const copiedText = useRef<string | null>(null);
  const saveCopyAs = async () => {
    if (selected?.entryType !== 'markdown') return;
    const text = opened.openNoteText();
    try {
      const path = await saveNoteCopyAs(selected.name, text);
      if (path === null) return;
      copiedText.current = text;
      setErrorText(null);
      setStatusText(`Saved a copy as ${path}.`);
    } catch (err) {
      setErrorText(errorMessageText(err));
    }
  };
  const closeLostVault = async () => {
    const unsaved = opened.hasUnsavedEdits() && copiedText.current !== opened.openNoteText();
    if (unsaved && !(await confirmInPage(DISCARD_QUESTION))) return;
    copiedText.current = null;
    await vault.closeLostVault();
  };
  const overLong = selected?.entryType === 'markdown' && !note.loadError && note.savedBody.length > maxNoteChars;
  const [splitting, setSplitting] = useState(false);
  const splitOverLongNote = async () => {
    if (!vaultRoot || selected?.entryType !== 'markdown') return;
    setSplitting(true);
    try {
      const parts = await splitNoteIntoParts(vaultRoot, selected, note.frontMatterYaml, note.savedBody);
      setErrorText(null);
      setStatusText(`Split into ${parts.length} notes beside "${selected.relativePath}".`);
      if (parts.length > 0) void indexNoteEmbeddings(vaultRoot, parts).catch(() => undefined);
      await relist();
      if (parts.length > 0) await openAfterOperation(parts[0]);
    } catch (err) {
      setErrorText(errorMessageText(err));
    } finally {
      setSplitting(false);
    }
  };

  const lostNotice = vault.lostVaultRoot ? (
    <LostVaultNotice
      root={vault.lostVaultRoot}
      unsavedText={opened.hasUnsavedEdits()}
      onSaveAs={selected?.entryType === 'markdown' && !note.loadError ? () => void saveCopyAs() : undefined}
      onRefresh={() => void relist()}
      onClose={() => void closeLostVault()}
    />
  ) : null;

  const messages = useWorkspaceMessages(errorText, statusText, dismissError);

  if (!vaultRoot) {
    return (
      <div className="qv-files-viewer qv-files-first-run">
        <FirstRunScreen
          bootstrapDone={vault.bootstrapDone}
          suggestedDefaultPath={vault.suggestedDefaultPath}
          error={vault.error}
          vaultPickError={vault.vaultPickError}
          onCreateRecommendedFolder={() => void vault.createRecommendedFolder()}
          onChooseEmptyLibraryFolder={() => void vault.chooseEmptyLibraryFolder()}
          onChooseExistingLibraryFolder={() => void vault.chooseExistingLibraryFolder()}
          onRetrySuggestDefaultVault={() => void vault.retrySuggestDefaultVault()}
        />
        {messages}
      </div>
    );
  }

  return (
    <div className="qv-files-viewer qv-files-workspace" ref={workspaceRef}>
      <div className="qv-files-sidebar" style={{ width: sidebarWidth }}>
        <FilesSidebar
          vaultRoot={vaultRoot}
          entries={entries}
          loading={vault.loading}
          error={vault.error}
          searchText={searchText}
          onSearchTextChange={setSearchText}
          semanticStrictness={vault.semanticStrictness}
          onSetSemanticStrictness={vault.setSemanticStrictness}
          showSemanticDebugScores={vault.showSemanticDebugScores}
          showSearchMatchBadges={vault.showSearchMatchBadges}
          semanticThresholdBias={vault.semanticThresholdBias}
          semanticMaxExpansion={vault.semanticMaxExpansion}
          embedText={embedText}
          selectedEntry={selected}
          expanded={expanded}
          onExpandedChange={setExpanded}
          onSelectEntry={onSelectFromSidebar}
          recents={recents}
          recentsOpen={recentsOpen}
          onToggleRecents={() => setRecentsOpen((o) => !o)}
          onNewFile={() => openClassifiedSave(null)}
          onAddFile={() => void ops.addFile()}
          pdfChecking={ops.pdfReading}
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
          titleUpdateOffer={ops.retitleOffer}
          dragState={{ draggingPath: ops.draggedPath, dropTarget: ops.draggedPath ? ops.dropTarget : null }}
          sidebarRef={sidebarRef}
          onRowPointerDown={(entry, event) => ops.rowPointerDown(event, entry)}
          consumeDragClick={ops.clickEndsDrag}
          onRowContextMenu={(entry, _parent, event) => ops.openMenu(event, entry)}
          onBackgroundContextMenu={(event) => ops.openMenu(event, null)}
          onClearError={dismissError}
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
        {lostNotice}
        {overLong ? <OverLongNoteNotice busy={splitting} onSplit={() => void splitOverLongNote()} /> : null}
        <NoteEditorPane
          readOnly={overLong}
          vaultRoot={vaultRoot}
          selectedEntry={selected}
          frontMatterYaml={note.frontMatterYaml}
          editorText={note.editorText}
          savedBody={note.savedBody}
          loadError={note.loadError}
          viewerMode={opened.viewerMode}
          onViewerModeChange={opened.pickViewerMode}
          onEditorTextChange={(text) => setNote((n) => ({ ...n, editorText: text }))}
          showFileDiagnostics={props.showFileDiagnostics}
          saving={opened.saving}
          onSave={() => void opened.save()}
          searchSwitchBusy={opened.searchBusy}
          onSetSearchable={(v) => void opened.setSearchable(v)}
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
      <WorkspaceDialogs
        vaultRoot={vaultRoot}
        entries={entries}
        selected={selected}
        note={note}
        vaultTaxonomy={vault.vaultTaxonomy}
        vaultPromptOutputPresets={vault.vaultPromptOutputPresets}
        vaultPromptTemplates={vault.vaultPromptTemplates}
        saveRequest={saveRequest}
        currentFolder={currentFolderOf(selected)}
        onSaveClosed={() => {
          setSaveRequest((r) => ({ ...r, open: false, preset: null }));
          ops.onClassifiedClosed();
        }}
        onSaved={(path, touched) => {
          ops.onClassifiedSaved();
          void onClassifiedSaved(path, touched);
        }}
        detailsOpen={detailsOpen}
        onDetailsClosed={() => setDetailsOpen(false)}
        onDetailsApplied={(path, touched) => void opened.onDetailsApplied(path, touched)}
        quickOpen={quickOpen}
        recents={recents}
        onQuickOpenClosed={() => setQuickOpen(false)}
        onQuickOpenPicked={(entry) => {
          setQuickOpen(false);
          void selectEntry(entry, true);
        }}
        onError={setErrorText}
        prompt={{
          request: promptRequest,
          onBusyChange: setPromptBusy,
          onDone: () => setPromptRequest(null),
          onStatus: (m) => setStatusText(m),
          onError: (m) => setErrorText(m),
          onNotesRewritten: (paths) => {
            if (paths.length > 0) void indexNoteEmbeddings(vaultRoot, paths).catch(() => undefined);
            void relist();
          },
          onAddCompiledPromptToChat: props.onAddCompiledPromptToChat,
          onSaveCompiledPrompt: (p) => openClassifiedSave({ ...p, docType: 'prompt' }),
          onTemplateSaved: () => void vault.refreshVaultPromptTemplates(),
          onCopied: () => {
            setPromptCreated(true);
            if (createdTimer.current) clearTimeout(createdTimer.current);
            createdTimer.current = setTimeout(() => setPromptCreated(false), PROMPT_CREATED_MS);
          },
        }}
      />
      {ops.elements}
      {messages}
    </div>
  );
});
