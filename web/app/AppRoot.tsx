import { useCallback, useEffect, useRef, useState } from 'react';
import { useAuth } from '../shell/auth/useAuth';
import { TitleBar } from '../shell/titlebar/TitleBar';
import { UpdateBanner } from '../shell/updates/UpdateBanner';
import { UpdaterProvider } from './providers/UpdaterProvider';
import { useTheme } from '../shell/theme/useTheme';
import type { FilesWorkspaceHandle } from '../files/workspace/FilesWorkspace';
import { VaultIntakeDialogProvider } from '../files/intake/VaultIntakeDialogProvider';
import { searchSettingControlsOf, useVaultState } from '../files/vault/useVaultState';
import { VaultExportJobBanner } from '../chat/vault-save/VaultExportJobBanner';
import { VaultExportJobProvider } from '../chat/vault-save/VaultExportJobProvider';
import { PageDialogHost } from '../shell/hostDialogs/PageDialogHost';
import {
  afterNextPaint,
  LazyChatWorkspace,
  LazyFilesWorkspace,
  LazyMemoryPackOnboardingDialog,
  LazyQuickCaptureDialog,
  LazySettingsDialog,
} from './lazyScreens';
import { AppToast } from './AppToast';
import { useAdvancedSettingsPerUser, useDesktopPageGuards, useQuickCaptureChord, useQuietTooltips, useSignOut } from './frameEffects';
import { useQuickCaptureRequest } from './useQuickCaptureRequest';
import { useAppToast } from './useAppToast';
import { useChatStarts, useRankedContext, useVaultExportReview } from './useChatHandOver';
import { useVaultActions } from './useVaultActions';
import { useWorkspaceMode } from './useWorkspaceMode';
import { cataloguesOf, searchSettingsOf } from './vaultProps';

export { KIT_CHAT_AFTER_SIGN_IN } from './useChatHandOver';

// The matches ticked in the Files search serve its compiled prompt, which takes them to a chat in
// plain sight ("Add to chat"); the frame passes them to no chat itself.
const keepRankedSelectionInFiles = () => undefined;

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
  const quickCapture = useQuickCaptureRequest();
  // Each stays mounted from its first use on.
  const [settingsMounted, setSettingsMounted] = useState(false);
  const [chatMounted, setChatMounted] = useState(false);
  const filesRef = useRef<FilesWorkspaceHandle>(null);

  const { toast, showToast, toastTimer } = useAppToast();
  const { workspaceMode, setWorkspaceMode } = useWorkspaceMode(auth.loading, signedIn);
  if (settingsOpen && !settingsMounted) setSettingsMounted(true);
  if (workspaceMode === 'chat' && !chatMounted) setChatMounted(true);
  const [showAdvancedSettings, setShowAdvancedSettings] = useAdvancedSettingsPerUser(auth.loading, userId);
  useQuickCaptureChord(quickCapture.request);
  useQuietTooltips();
  useDesktopPageGuards();

  // The chat restores its tabs and their attached notes from the start of the page, so it is
  // mounted, hidden, as soon as the Files workspace has shown what it has.
  const filesSettled = vault.bootstrapDone && !vault.loading;
  useEffect(() => {
    if (chatMounted || !filesSettled) return;
    return afterNextPaint(() => setChatMounted(true));
  }, [chatMounted, filesSettled]);

  const vaultRoot = vault.saveFolderRoot;
  const { clearVaultPickError, clearPendingMemoryPacksOnboarding } = vault;
  const showFileDiagnostics = showAdvancedSettings && vault.showFileIndexMetadata;

  const openSettings = useCallback(() => setSettingsOpen(true), []);
  const hideSettings = useCallback(() => setSettingsOpen(false), []);
  const closeSettings = useCallback(() => {
    setSettingsOpen(false);
    clearVaultPickError();
  }, [clearVaultPickError]);

  const context = useRankedContext();
  const starts = useChatStarts({ signedIn, vaultRoot, setWorkspaceMode, hideSettings, showToast, toastTimer });
  const { startPack } = starts;
  const actions = useVaultActions(vault, vaultRoot, showToast);
  const { relist } = actions;

  const onSignOut = useSignOut(auth.signOut, setShowAdvancedSettings, setWorkspaceMode, showToast);
  const { onRegisterVaultExportReview, onReviewAndSave } = useVaultExportReview(setWorkspaceMode);
  const onChatClose = useCallback(() => setWorkspaceMode('vault'), [setWorkspaceMode]);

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
        onBulkImportMarkdownFromFolder={() => void actions.onBulkImport()}
        onRefreshVaultFiles={relist}
        onStartMemoryPackInChat={startPack}
      />
      <LazyQuickCaptureDialog open={quickCapture.open} vaultRoot={vaultRoot} onClose={quickCapture.close} onSaved={actions.onQuickCaptureSaved} />
      <LazyMemoryPackOnboardingDialog
        open={Boolean(vaultRoot) && vault.pendingMemoryPacksOnboarding}
        vaultRoot={vaultRoot ?? ''}
        onClose={clearPendingMemoryPacksOnboarding}
        onInstalled={actions.onPackOnboardingInstalled}
        onStartPackInChat={starts.startOnboardedPack}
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
            onRankedSelectionChange={keepRankedSelectionInFiles}
            onAddCompiledPromptToChat={starts.onAddCompiledPromptToChat}
            rankedChatResetNonce={context.rankedResetNonce}
          />
        </div>
        <div className="workspace-wrapper" hidden={workspaceMode !== 'chat'}>
          <LazyChatWorkspace
            mounted={chatMounted}
            embedded
            open
            onClose={onChatClose}
            vaultRoot={vaultRoot}
            rankedContextPaths={context.rankedForChat.paths}
            rankedContextScores={context.rankedForChat.scores}
            onContextCapToast={showToast}
            onCopyToast={showToast}
            {...cataloguesOf(vault)}
            pendingComposerDraft={starts.pendingComposerDraft}
            onConsumedComposerDraft={starts.onConsumedComposerDraft}
            vaultEntries={vault.entries}
            {...searchSettingsOf(vault)}
            onSyncSessionContextToFiles={context.onSyncSessionContextToFiles}
            onNewChatClearVaultContext={context.onNewChatClearVaultContext}
            onVaultAfterClassifiedSave={actions.onVaultAfterClassifiedSave}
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
