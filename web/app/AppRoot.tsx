import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { useAuth } from '../shell/auth/useAuth';
import { failureText } from '../shell/auth/signInErrors';
import { isDesktopShell } from '../shell/platform';
import { TitleBar } from '../shell/titlebar/TitleBar';
import { UpdateBanner } from '../shell/updates/UpdateBanner';
import { UpdaterProvider } from './providers/UpdaterProvider';
import { useTheme } from '../shell/useTheme';
import type { FilesWorkspaceHandle } from '../files/workspace/FilesWorkspace';
import type { RankedSelection } from '../files/search/rankedSelection';
import type { CompiledChatPrompt } from '../files/prompt/PromptFlow';
import type { SearchSettings } from '../files/vault/vaultTypes';
import { VaultIntakeDialogProvider } from '../files/intake/VaultIntakeDialogProvider';
import { indexNoteEmbeddings } from '../files/embeddings/indexNoteEmbeddings';
import { errorMessageText } from '../shell/errorText';
import { searchSettingControlsOf, useVaultState } from '../files/vault/useVaultState';
import type { FilesContextHandler } from '../chat/ChatWorkspace';
import type { HandedOverDraft } from '../chat/chatWorkspaceView';
import { VaultExportJobBanner } from '../chat/VaultExportJobBanner';
import { VaultExportJobProvider } from '../chat/VaultExportJobProvider';
import { confirmQuit } from './confirmQuit';
import { interceptLinkClicks } from '../shell/interceptLinkClicks';
import { PageDialogHost } from '../shell/hostDialogs/PageDialogHost';
import { dialogsShowInPage } from '../shell/hostDialogs/hostDialogs';
import { askBeforeLeavingPage } from '../shell/unsavedWork';
import {
  afterNextPaint,
  LazyChatWorkspace,
  LazyFilesWorkspace,
  LazyMemoryPackOnboardingDialog,
  LazyQuickCaptureDialog,
  LazySettingsDialog,
} from './lazyScreens';
import { isQuickCaptureChord } from './quickCaptureKey';
import { EMPTY_RANKED_CONTEXT, normalizeRankedContext, type RankedContext, type ScoreMap } from './rankedContext';
import { ToastTimer } from './toastTimer';
import { AppToast } from './AppToast';
import type { ToastTone } from '../shell/toastTone';
import { normalizeWorkspaceMode, readWorkspaceMode, writeWorkspaceMode, type WorkspaceMode } from '../shell/workspaceMode';

const SIGN_IN_FOR_CHAT = 'Sign in to use AI chat (header → Sign in, or Settings → Account).';
export const KIT_CHAT_AFTER_SIGN_IN = "The kit's chat starts after you sign in (header → Sign in, or Settings → Account).";
const NOT_SEEN = Symbol('not seen');

export function AppRoot() {
  return (
    <VaultIntakeDialogProvider>
      <VaultExportJobProvider>
        <UpdaterProvider>
          <Frame />
        </UpdaterProvider>
      </VaultExportJobProvider>
    </VaultIntakeDialogProvider>
  );
}

function Frame() {
  const auth = useAuth();
  const vault = useVaultState();
  const { theme, toggleTheme } = useTheme();
  const signedIn = auth.session !== null;
  const userId = auth.session?.user?.id ?? null;

  const [settingsOpen, setSettingsOpen] = useState(false);
  const [showAdvancedSettings, setShowAdvancedSettings] = useState(false);
  const [workspaceMode, setMode] = useState<WorkspaceMode>('vault');
  const [ranked, setRanked] = useState<RankedContext>(EMPTY_RANKED_CONTEXT);
  const [rankedResetNonce, setRankedResetNonce] = useState(0);
  const [quickCaptureOpen, setQuickCaptureOpen] = useState(false);
  const [toast, setToast] = useState<{ text: string; tone: ToastTone } | null>(null);
  const [pendingComposerDraft, setPendingComposerDraft] = useState<HandedOverDraft | null>(null);
  // Each stays mounted from its first use on.
  const [settingsMounted, setSettingsMounted] = useState(false);
  const [chatMounted, setChatMounted] = useState(false);
  if (settingsOpen && !settingsMounted) setSettingsMounted(true);
  if (workspaceMode === 'chat' && !chatMounted) setChatMounted(true);

  const savedModeAtStart = useRef<WorkspaceMode | null>(null);
  if (savedModeAtStart.current === null) savedModeAtStart.current = readWorkspaceMode();
  const modeRef = useRef<WorkspaceMode>('vault');
  const signedInRef = useRef(signedIn);
  signedInRef.current = signedIn;
  const settledSignedIn = useRef<boolean | null>(null);
  const lastSeenUser = useRef<string | null | typeof NOT_SEEN>(NOT_SEEN);
  const contextHandler = useRef<FilesContextHandler>(() => undefined);
  const vaultExportReview = useRef<(() => void) | null>(null);
  const filesRef = useRef<FilesWorkspaceHandle>(null);

  const [toastTimer] = useState(() => new ToastTimer((text, tone) => setToast(text === null ? null : { text, tone })));
  useEffect(() => () => toastTimer.dispose(), [toastTimer]);
  const showToast = useCallback((text?: string | null, tone?: ToastTone) => toastTimer.show(text, tone), [toastTimer]);

  const showMode = useCallback((mode: WorkspaceMode) => {
    modeRef.current = mode;
    setMode(mode);
  }, []);

  const setWorkspaceMode = useCallback(
    (mode: WorkspaceMode) => {
      const next = normalizeWorkspaceMode(mode, signedInRef.current);
      showMode(next);
      writeWorkspaceMode(next);
    },
    [showMode],
  );

  useEffect(() => {
    if (auth.loading) return;
    if (settledSignedIn.current === null) {
      settledSignedIn.current = signedIn;
      const saved = savedModeAtStart.current ?? 'vault';
      const next = normalizeWorkspaceMode(saved, signedIn);
      showMode(next);
      if (next !== saved) writeWorkspaceMode(next);
      return;
    }
    if (settledSignedIn.current === signedIn) return;
    settledSignedIn.current = signedIn;
    const next = normalizeWorkspaceMode(modeRef.current, signedIn);
    if (next !== modeRef.current) {
      showMode(next);
      writeWorkspaceMode(next);
    }
  }, [auth.loading, signedIn, showMode]);

  useEffect(() => {
    if (auth.loading) return;
    if (lastSeenUser.current === NOT_SEEN) {
      lastSeenUser.current = userId;
      return;
    }
    if (lastSeenUser.current !== userId) {
      lastSeenUser.current = userId;
      setShowAdvancedSettings(false);
    }
  }, [auth.loading, userId]);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (!isQuickCaptureChord(e)) return;
      e.preventDefault();
      setQuickCaptureOpen(true);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  useEffect(() => {
    if (!isDesktopShell()) return;
    const stopLinks = interceptLinkClicks(document);
    const stopQuit = confirmQuit();
    // A browser tab closes or reloads without a close request; the browser asks instead.
    let stopLeaving: (() => void) | undefined;
    let unmounted = false;
    void dialogsShowInPage().then((tab) => {
      if (tab && !unmounted) stopLeaving = askBeforeLeavingPage();
    });
    return () => {
      unmounted = true;
      stopLinks();
      stopQuit();
      stopLeaving?.();
    };
  }, []);

  // The chat restores its tabs and keeps the Files selection as its context from the start of
  // the page, so it is mounted, hidden, as soon as the Files workspace has shown what it has.
  const filesSettled = vault.bootstrapDone && !vault.loading;
  useEffect(() => {
    if (chatMounted || !filesSettled) return;
    return afterNextPaint(() => setChatMounted(true));
  }, [chatMounted, filesSettled]);

  const vaultRoot = vault.saveFolderRoot;
  const { refreshFiles, clearVaultPickError, clearPendingMemoryPacksOnboarding, bulkImportMarkdownFromFolder } = vault;
  const rankedForChat = useMemo(() => normalizeRankedContext(ranked), [ranked]);
  const showFileDiagnostics = showAdvancedSettings && vault.showFileIndexMetadata;
  const searchSettings: SearchSettings = {
    semanticStrictness: vault.semanticStrictness,
    showSemanticDebugScores: vault.showSemanticDebugScores,
    showSearchMatchBadges: vault.showSearchMatchBadges,
    semanticThresholdBias: vault.semanticThresholdBias,
    semanticMaxExpansion: vault.semanticMaxExpansion,
  };
  const catalogues = {
    vaultTaxonomy: vault.vaultTaxonomy,
    vaultPromptOutputPresets: vault.vaultPromptOutputPresets,
    vaultPromptTemplates: vault.vaultPromptTemplates,
  };

  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const closeSettings = useCallback(() => {
    setSettingsOpen(false);
    clearVaultPickError();
  }, [clearVaultPickError]);

  const onRankedSelectionChange = useCallback((paths: string[], selection: RankedSelection) => {
    setRanked({ paths: [...paths], scores: { ...selection.scores } });
    contextHandler.current([...paths]);
  }, []);

  const onSyncSessionContextToFiles = useCallback((paths: string[], scores: ScoreMap) => {
    setRanked({ paths: [...paths], scores: { ...scores } });
  }, []);

  const onNewChatClearVaultContext = useCallback(() => {
    setRanked(EMPTY_RANKED_CONTEXT);
    setRankedResetNonce((n) => n + 1);
  }, []);

  const onAddCompiledPromptToChat = useCallback(
    ({ text, paths, scores }: CompiledChatPrompt) => {
      if (!signedInRef.current) {
        showToast(SIGN_IN_FOR_CHAT);
        return;
      }
      // The notes the prompt draws on go with the new chat as its attached notes, whether they
      // were ticked or are the ranked rows; the prompt itself names them without their text.
      setPendingComposerDraft({ text, contextPaths: paths, contextScores: scores });
      setWorkspaceMode('chat');
      showToast('Compiled prompt added to a new chat. Send when ready.', 'success');
    },
    [setWorkspaceMode, showToast],
  );

  const onStartMemoryPackInChat = useCallback(
    async (packId: string) => {
      if (!signedInRef.current) {
        showToast(SIGN_IN_FOR_CHAT);
        return;
      }
      let result;
      try {
        // The pack reader is fetched on the first start; a file that cannot be loaded fails the
        // start as a pack that cannot be read does.
        const { startPackInChat } = await import('./startPackInChat');
        result = await startPackInChat(vaultRoot, packId);
      } catch {
        return;
      }
      if (!result.ok) {
        if (result.reason === 'not_installed') showToast('Install this pack first, then tap Start in chat again.', 'error');
        else if (result.reason === 'no_vault') showToast('Choose your library folder first.', 'error');
        else showToast('This pack does not have a guided chat yet — open Chat and ask in your own words.', 'error');
        return;
      }
      const scores: ScoreMap = {};
      for (const path of result.paths) scores[path] = 1;
      setPendingComposerDraft({ text: result.starterMessage, contextPaths: result.paths, contextScores: scores });
      setSettingsOpen(false);
      setWorkspaceMode('chat');
      showToast('Your guide is attached — press Send when you are ready.', 'success');
    },
    [vaultRoot, setWorkspaceMode, showToast],
  );
  const startPack = useCallback((packId: string) => void onStartMemoryPackInChat(packId), [onStartMemoryPackInChat]);
  // Onboarding comes before sign-in: the install's toast stays, says once that the kit's chat
  // waits for the sign-in, and the chat starts when it happens.
  const packAfterSignIn = useRef<string | null>(null);
  const startOnboardedPack = useCallback(
    (packId: string) => {
      if (signedInRef.current) {
        startPack(packId);
        return;
      }
      packAfterSignIn.current = packId;
      const shown = toastTimer.text;
      showToast(shown ? `${shown} ${KIT_CHAT_AFTER_SIGN_IN}` : KIT_CHAT_AFTER_SIGN_IN, shown ? toastTimer.tone : 'info');
    },
    [startPack, showToast, toastTimer],
  );
  useEffect(() => {
    const packId = packAfterSignIn.current;
    if (!signedIn || packId === null) return;
    packAfterSignIn.current = null;
    startPack(packId);
  }, [signedIn, startPack]);

  const onSignOut = useCallback(async () => {
    try {
      await auth.signOut();
    } catch (failure) {
      showToast(failureText(failure), 'error');
      return;
    }
    setShowAdvancedSettings(false);
    setWorkspaceMode('vault');
    showToast('Signed out. Your files are still available.', 'success');
  }, [auth, setWorkspaceMode, showToast]);

  const onBulkImport = useCallback(async () => {
    let imported: number;
    try {
      imported = await bulkImportMarkdownFromFolder();
    } catch (err) {
      showToast(errorMessageText(err), 'error');
      return;
    }
    if (imported <= 0) showToast('Bulk import skipped (cancelled or no .md files in that folder top level).');
    else showToast(`Imported ${imported} Markdown file(s) from disk.`, 'success');
  }, [bulkImportMarkdownFromFolder, showToast]);

  const relist = useCallback(() => void refreshFiles().catch(() => undefined), [refreshFiles]);

  const onVaultAfterClassifiedSave = useCallback(
    (paths: string[]) => {
      if (vaultRoot && paths.length > 0) void indexNoteEmbeddings(vaultRoot, paths).catch(() => undefined);
      relist();
    },
    [vaultRoot, relist],
  );

  const onQuickCaptureSaved = useCallback(
    (message: string) => {
      showToast(message, 'success');
      relist();
    },
    [showToast, relist],
  );

  const onPackOnboardingInstalled = useCallback(
    (message: string) => {
      showToast(message, 'success');
      clearPendingMemoryPacksOnboarding();
      relist();
    },
    [showToast, clearPendingMemoryPacksOnboarding, relist],
  );

  const onRegisterFilesContextHandler = useCallback((handler: FilesContextHandler) => {
    contextHandler.current = handler;
  }, []);
  const onRegisterVaultExportReview = useCallback((handler: (() => void) | null) => {
    vaultExportReview.current = handler;
  }, []);
  // The review opens in the chat, so the chat is brought forward first.
  const onReviewAndSave = useCallback(() => {
    setWorkspaceMode('chat');
    vaultExportReview.current?.();
  }, [setWorkspaceMode]);
  const onChatClose = useCallback(() => setWorkspaceMode('vault'), [setWorkspaceMode]);
  const onConsumedComposerDraft = useCallback(() => setPendingComposerDraft(null), []);

  return (
    <div className={`app-shell theme-${theme}`}>
      <LazySettingsDialog
        mounted={settingsMounted}
        open={settingsOpen}
        onClose={closeSettings}
        libraryFolderPath={vaultRoot}
        vaultPickError={vault.vaultPickError}
        {...searchSettingControlsOf(vault)}
        showAdvancedSettings={showAdvancedSettings}
        onSetShowAdvancedSettings={setShowAdvancedSettings}
        vaultTaxonomy={vault.vaultTaxonomy}
        refreshVaultTaxonomy={vault.refreshVaultTaxonomy}
        vaultPromptTemplates={vault.vaultPromptTemplates}
        refreshVaultPromptTemplates={vault.refreshVaultPromptTemplates}
        vaultCatalogueLoadErrors={vault.vaultCatalogueLoadErrors}
        onSettingsToast={showToast}
        onBulkImportMarkdownFromFolder={() => void onBulkImport()}
        onRefreshVaultFiles={relist}
        onStartMemoryPackInChat={startPack}
      />
      <LazyQuickCaptureDialog
        open={quickCaptureOpen}
        vaultRoot={vaultRoot}
        onClose={() => setQuickCaptureOpen(false)}
        onSaved={onQuickCaptureSaved}
      />
      <LazyMemoryPackOnboardingDialog
        open={Boolean(vaultRoot) && vault.pendingMemoryPacksOnboarding}
        vaultRoot={vaultRoot ?? ''}
        onClose={clearPendingMemoryPacksOnboarding}
        onInstalled={onPackOnboardingInstalled}
        onStartPackInChat={startOnboardedPack}
      />
      <TitleBar
        saveFolderRoot={vaultRoot}
        theme={theme}
        onToggleTheme={toggleTheme}
        onOpenSettings={openSettings}
        onOpenAccountSettings={openSettings}
        authSignedIn={signedIn}
        authLoading={auth.loading}
        signInAvailable={auth.configured}
        onSignOut={() => void onSignOut()}
        workspaceMode={workspaceMode}
        onWorkspaceModeChange={setWorkspaceMode}
      />
      <VaultExportJobBanner onReviewAndSave={onReviewAndSave} onToast={showToast} />
      <UpdateBanner />
      <div className="workspace-area">
        <div className="workspace-wrapper" hidden={workspaceMode !== 'vault'}>
          <LazyFilesWorkspace
            active={workspaceMode === 'vault'}
            ref={filesRef}
            vault={vault}
            showFileDiagnostics={showFileDiagnostics}
            onRankedSelectionChange={onRankedSelectionChange}
            onAddCompiledPromptToChat={onAddCompiledPromptToChat}
            rankedChatResetNonce={rankedResetNonce}
          />
        </div>
        <div className="workspace-wrapper" hidden={workspaceMode !== 'chat'}>
          <LazyChatWorkspace
            mounted={chatMounted}
            embedded
            open
            onClose={onChatClose}
            vaultRoot={vaultRoot}
            rankedContextPaths={rankedForChat.paths}
            rankedContextScores={rankedForChat.scores}
            onContextCapToast={showToast}
            onCopyToast={showToast}
            {...catalogues}
            pendingComposerDraft={pendingComposerDraft}
            onConsumedComposerDraft={onConsumedComposerDraft}
            vaultEntries={vault.entries}
            {...searchSettings}
            onSyncSessionContextToFiles={onSyncSessionContextToFiles}
            onRegisterFilesContextHandler={onRegisterFilesContextHandler}
            onNewChatClearVaultContext={onNewChatClearVaultContext}
            onVaultAfterClassifiedSave={onVaultAfterClassifiedSave}
            onRefreshVaultTaxonomy={vault.refreshVaultTaxonomy}
            onRegisterVaultExportReview={onRegisterVaultExportReview}
            onStartMemoryPackInChat={startPack}
          />
        </div>
      </div>
      {toast ? <AppToast text={toast.text} tone={toast.tone} /> : null}
      <PageDialogHost />
    </div>
  );
}
