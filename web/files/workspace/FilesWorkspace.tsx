// The Files workspace: the first-run screens while no vault is open, otherwise the sidebar beside
// the viewer pane. It holds which note is open and its edits (through `useOpenNote`), the expanded
// folders, the recent files, the search's store (read under it through `FilesSearchContext`), the
// two message lines and the dialogs' requests, and it mounts the
// file operations, the preview and the dialogs (through `useWorkspaceDialogs`) itself.
import { forwardRef, useCallback, useEffect, useImperativeHandle, useRef, useState, type ReactNode } from 'react';
import type { CompiledChatPrompt } from '../prompt/PromptFlow';
import { createFilesSearch, FilesSearchContext } from '../search/filesSearch';
import type { RankedSelection } from '../search/rankedSelection';
import { withAncestorsExpanded } from '../sidebar/fileTree';
import type { VaultState } from '../vault/useVaultState';
import type { VaultEntry } from '../vault/vaultTypes';
import { FirstRunView } from './FirstRunView';
import { useClassifiedSaveRequest } from './useClassifiedSaveRequest';
import { useOpenNote } from './useOpenNote';
import { usePromptRequest } from './usePromptRequest';
import { useSidebarResize } from './useSidebarResize';
import { useTimedMessage, useWorkspaceMessages } from './useTimedMessage';
import { useVaultRecents } from './useVaultRecents';
import { useWorkspaceDialogs } from './useWorkspaceDialogs';
import { useWorkspaceOperations } from './useWorkspaceOperations';
import { useFreshStartOnVaultChange, useReopenLastNote, useVaultEmbeddings, useWelcomeNoteOpen } from './workspaceEffects';
import { WorkspaceNotePane } from './WorkspaceNotePane';
import { WorkspaceSidebar } from './WorkspaceSidebar';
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
  | 'refreshPaths'
  | 'watchNotice'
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

export const FilesWorkspace = forwardRef<FilesWorkspaceHandle, FilesWorkspaceProps>(function FilesWorkspace(props, ref) {
  const { vault } = props;
  const { saveFolderRoot: vaultRoot, entries, refreshFiles: onRefresh } = vault;
  const active = props.active !== false;

  const [expanded, setExpanded] = useState<ReadonlySet<string>>(() => new Set());
  const { recents, rememberRecent, moveRecents, reloadRecents } = useVaultRecents(vaultRoot);
  const [recentsOpen, setRecentsOpen] = useState(false);
  const [search, setSearch] = useState(createFilesSearch);

  const [errorText, setErrorText] = useTimedMessage(ERROR_MESSAGE_MS);
  const relist = useCallback(() => onRefresh().catch(() => undefined), [onRefresh]);
  const { refreshPaths } = vault;
  const relistPaths = useCallback((paths: readonly string[]) => refreshPaths(paths).catch(() => undefined), [refreshPaths]);
  const revealPath = useCallback((path: string) => setExpanded((s) => withAncestorsExpanded(s, [path])), []);
  // The folder opened with its ancestors, and its row focused once it is drawn.
  const showFolderInTree = useCallback((folder: string) => {
    setExpanded((s) => new Set([...withAncestorsExpanded(s, [folder]), folder]));
    requestAnimationFrame(() => {
      const row = [...document.querySelectorAll<HTMLElement>('.qv-tree-row[data-entry-path]')].find((r) => r.dataset.entryPath === folder);
      row?.scrollIntoView({ block: 'nearest' });
      row?.focus({ preventScroll: true });
    });
  }, []);
  const opened = useOpenNote({
    vaultRoot,
    lostVaultRoot: vault.lostVaultRoot,
    active,
    relist,
    relistPaths,
    setErrorText,
    setStatusText: (m) => setStatusText(m),
    revealPath,
    rememberRecent,
  });
  const { selected, note, openNote, selectEntry, openAfterOperation } = opened;
  const classified = useClassifiedSaveRequest({
    vaultRoot,
    openAfterOperation,
    relist,
    setErrorText,
    setStatusText: (m) => setStatusText(m),
  });
  const { openClassifiedSave, clearClassifiedSave } = classified;

  const sidebarRef = useRef<HTMLElement>(null);
  const ops = useWorkspaceOperations({
    vaultRoot,
    entries,
    opened,
    moveRecents,
    setExpanded,
    showError: (m) => setErrorText(m),
    showStatus: (m) => setStatusText(m),
    refresh: onRefresh,
    openClassifiedSave,
    clearClassifiedSave,
    sidebarRef,
  });
  const [statusText, setStatusText] = useTimedMessage(STATUS_MESSAGE_MS, ops.pdfReading);
  const prompt = usePromptRequest({
    vaultRoot,
    setErrorText,
    setStatusText,
    relist,
    openClassifiedSave,
    onAddCompiledPromptToChat: props.onAddCompiledPromptToChat,
    refreshVaultPromptTemplates: vault.refreshVaultPromptTemplates,
  });
  const dialogs = useWorkspaceDialogs({ vault, active, opened, recents, classified, ops, onError: setErrorText, prompt: prompt.prompt });

  // A vault change starts the workspace afresh; quick open and the save request stay.
  useFreshStartOnVaultChange(vaultRoot, () => {
    opened.forgetNote();
    setExpanded(new Set());
    setErrorText(null);
    setStatusText(null);
    setSearch(createFilesSearch());
    setRecentsOpen(false);
    reloadRecents();
    dialogs.closeDetails();
  });

  // That other programs' changes are not all followed is said once for the vault, on the error line.
  const { watchNotice } = vault;
  useEffect(() => {
    if (watchNotice) setErrorText(watchNotice);
  }, [watchNotice, setErrorText]);

  const { pendingWelcomeRelativePath, clearPendingWelcomeOpen: onWelcomeOpened, loading } = vault;
  useWelcomeNoteOpen({ pendingWelcomeRelativePath, vaultRoot, loading, entries, openNote, onWelcomeOpened, revealPath });
  useReopenLastNote({ vaultRoot, loading, entries, selected, pendingWelcomeRelativePath, openNote, revealPath });

  useImperativeHandle(ref, () => ({ queuePdfClassifiedImports: (paths) => ops.queuePdfClassifiedImports(paths) }), [ops]);

  useVaultEmbeddings(vaultRoot, entries, loading, selected, note);

  const workspaceRef = useRef<HTMLDivElement>(null);
  const resize = useSidebarResize(workspaceRef);

  const onSelectFromSidebar = useCallback((entry: VaultEntry, reveal: boolean) => void selectEntry(entry, reveal), [selectEntry]);
  const dismissError = useCallback(() => setErrorText(null), [setErrorText]);

  const messages = useWorkspaceMessages(errorText, statusText, dismissError);

  if (!vaultRoot) return <FirstRunView vault={vault} messages={messages} />;

  // The sidebar, and whatever else under the workspace reads the search, finds its store here.
  const withSearch = (workspace: ReactNode) => <FilesSearchContext.Provider value={search}>{workspace}</FilesSearchContext.Provider>;

  return withSearch(
    <div className="qv-files-viewer qv-files-workspace" ref={workspaceRef}>
      <WorkspaceSidebar
        vault={vault}
        vaultRoot={vaultRoot}
        selected={selected}
        expanded={expanded}
        onExpandedChange={setExpanded}
        onSelectEntry={onSelectFromSidebar}
        recents={recents}
        recentsOpen={recentsOpen}
        onToggleRecents={() => setRecentsOpen((o) => !o)}
        onNewFile={() => openClassifiedSave(null)}
        ops={ops}
        relist={relist}
        onRankedSelectionChange={props.onRankedSelectionChange}
        rankedChatResetNonce={props.rankedChatResetNonce}
        prompt={prompt}
        sidebarRef={sidebarRef}
        onClearError={dismissError}
        resize={resize}
      />
      <WorkspaceNotePane
        showFolderInTree={showFolderInTree}
        vaultRoot={vaultRoot}
        entries={entries}
        opened={opened}
        lostVaultRoot={vault.lostVaultRoot}
        closeLostVault={vault.closeLostVault}
        relist={relist}
        showFileDiagnostics={props.showFileDiagnostics}
        onEditDetails={dialogs.openDetails}
        setErrorText={setErrorText}
        setStatusText={setStatusText}
      />
      {dialogs.element}
      {ops.elements}
      {messages}
    </div>,
  );
});
