// The Chat view: the open-chats rail, a header, the message list and the composer. Every chat is
// a session of the chat store; replies stream from the gateway into each chat's runtime record,
// and the message list draws the shown chat's record, so a hidden chat's stream redraws nothing.
import { useCallback, useMemo, useState } from 'react';
import { useAuth } from '../../shell/auth/useAuth';
import { isDesktopShell } from '../../shell/window/platform';
import { chatHistoryClient } from '../core/chatHistoryClient';
import { readMaxContextFiles } from '../settings/chatPreferences';
import { normalizeWebSearchPref, orderOpenChats } from '../core/chatSessionModel';
import { isChatTone, normalizeChatMode } from '../settings/chatVocabulary';
import { SIGN_IN_LINE, type ChatWorkspaceProps } from '../core/chatWorkspaceView';
import { ChatComposer } from '../composer/ChatComposer';
import { ChatHeader } from './ChatHeader';
import { ChatMessageList } from '../thread/ChatMessageList';
import { ChatRail } from '../tabs/ChatRail';
import { ChatSettingsBar } from '../settings/ChatSettingsBar';
import { ChatWorkspaceDialogs } from './ChatWorkspaceDialogs';
import { LongThreadBanner } from '../compression/CompressionViews';
import { useChatClipboard } from '../thread/useChatClipboard';
import { useChatCompression } from '../compression/useChatCompression';
import { useChatContextFiles } from '../context/useChatContextFiles';
import { useChatCore } from '../core/useChatCore';
import { shownChatId, useShownThread, useShownWebSearch } from '../core/chatRuntimes';
import { useChatPersistence } from '../tabs/useChatPersistence';
import { useChatSend } from '../composer/useChatSend';
import { useChatTabs, useHandedOverDraft } from '../tabs/useChatTabs';
import { useChatVaultSave } from '../vault-save/useChatVaultSave';
import { useGeneratingSessions } from '../core/useGeneratingSessions';
import { WebSearchStatus } from '../thread/WebSearchStatus';
import { settingChanges } from '../settings/settingChanges';
import '../chat.css';

export type { ChatWorkspaceProps } from '../core/chatWorkspaceView';

// What an empty chat says: a build without a sign-in service never points at one.
function emptyTextFor(chatAvailable: boolean, signInInBuild: boolean): string {
  if (chatAvailable) return 'Send a message to start.';
  return signInInBuild ? 'Sign in to use AI chat (Settings → Account).' : 'Chat is not available in this build.';
}

function subtitleFor(chatAvailable: boolean, signInOffered: boolean): string {
  if (chatAvailable) return 'Powered by your Quillstack account (API gateway)';
  if (signInOffered) return 'Sign in via Settings → Account to use AI chat';
  return 'This build has no sign-in service settings (VITE_SUPABASE_URL, VITE_SUPABASE_ANON_KEY), so AI chat is unavailable.';
}

export function ChatWorkspace(props: ChatWorkspaceProps) {
  const auth = useAuth();
  const gen = useGeneratingSessions();
  const core = useChatCore(props, auth.session?.access_token ?? null, gen, chatHistoryClient, isDesktopShell(), auth.renewSession);
  const { view, desktop } = core;
  const thread = useShownThread(core);
  const webSearch = useShownWebSearch(core);

  // The order of these hooks is the order their effects run in.
  const tabs = useChatTabs(core);
  const send = useChatSend(core);
  const vaultSave = useChatVaultSave(core, tabs);
  const persistence = useChatPersistence(core, gen.generatingIds);
  const contextFiles = useChatContextFiles(core);
  useHandedOverDraft(core, tabs, props.pendingComposerDraft);
  const compression = useChatCompression(core);
  const clipboard = useChatClipboard(core);

  const [packLibraryOpen, setPackLibraryOpen] = useState(false);
  const [attachOpen, setAttachOpen] = useState(false);
  const closeAttach = useCallback(() => setAttachOpen(false), []);

  const chatAvailable = desktop && auth.configured && !auth.loading && Boolean(auth.session?.access_token);
  const signInOffered = auth.configured && !auth.loading;
  const activeGenerating = gen.isGenerating(view.activeId);
  const busy = view.busy !== null;
  const { exportJob } = vaultSave;

  const { setRailOpen, changeSetting, onRichRepliesChange } = useMemo(() => settingChanges(core), [core]);

  return (
    <section className="qv-chat-workspace" aria-label="Chat">
      {desktop ? (
        <ChatRail
          open={view.railOpen}
          entries={orderOpenChats(view.openSessions, view.tabs)}
          listedCount={view.openSessions.length}
          activeId={view.activeId}
          generatingIds={gen.generatingIds}
          disabled={busy}
          onToggle={setRailOpen}
          onOpen={(id) => void tabs.openFromRail(id)}
          onClose={(id) => void tabs.requestCloseTab(id)}
        />
      ) : null}
      <div className="qv-chat-main">
        <ChatHeader
          desktop={desktop}
          subtitle={subtitleFor(chatAvailable, signInOffered)}
          meter={compression.meter}
          canAct={chatAvailable && !activeGenerating && !busy && view.opening === null}
          busy={busy}
          hasVault={Boolean(props.vaultRoot)}
          saveBusy={exportJob.isBusy}
          threadEmpty={thread.length === 0}
          onCompress={compression.openCompress}
          onSaveToVault={() => vaultSave.startVaultSave()}
          onMemoryPacks={() => setPackLibraryOpen(true)}
          onNewChat={() => {
            tabs.newChat().catch(core.showError);
          }}
        />
        {compression.showBanner ? (
          <LongThreadBanner
            count={compression.shownCount}
            canCompress={compression.meter.canCompressThread}
            hasCompressibleTail={compression.meter.hasCompressibleTail}
            busy={busy}
            onCompress={compression.openCompress}
            onDismiss={compression.dismissBanner}
          />
        ) : null}
        <div className="qv-chat-middle">
          <ChatSettingsBar
            chatMode={view.settings.mode}
            onChatModeChange={(mode) => changeSetting({ mode: normalizeChatMode(mode) })}
            webSearchPref={view.settings.webSearchPref}
            onWebSearchPrefChange={(pref) => changeSetting({ webSearchPref: normalizeWebSearchPref(pref) })}
            tone={view.settings.tone}
            onToneChange={(tone) => {
              if (isChatTone(tone)) changeSetting({ tone });
            }}
            templateStableKeyForChat={view.settings.templateStableKey}
            onTemplateStableKeyChange={(templateStableKey) => changeSetting({ templateStableKey })}
            chatTemplatesSorted={core.sortedTemplates.current}
            renderMarkdown={view.settings.renderMarkdown}
            onRenderMarkdownChange={(renderMarkdown) => changeSetting({ renderMarkdown })}
            richReplies={view.settings.richReplies}
            onRichRepliesChange={onRichRepliesChange}
            effectiveInstructionPreview={core.instructionFor(view.settings)}
            disabled={busy}
            vaultContextPaths={props.rankedContextPaths}
            maxVaultContextFiles={readMaxContextFiles()}
            onRemoveVaultContextFile={contextFiles.removeContextFile}
            onClearVaultContext={contextFiles.clearContext}
          />
          {!chatAvailable && signInOffered ? <p className="qv-chat-signin-line">{SIGN_IN_LINE}</p> : null}
          <WebSearchStatus event={webSearch} visible={activeGenerating && (webSearch?.status === 'skipped' || webSearch?.status === 'failed')} />
          <ChatMessageList
            threadKey={shownChatId(view)}
            messages={thread}
            followBottom={core.followBottom}
            generating={activeGenerating}
            renderMarkdown={view.settings.renderMarkdown}
            copiedMessageKey={view.copiedMessageKey}
            emptyText={emptyTextFor(chatAvailable, auth.configured)}
            onCopyMessage={clipboard.openMessageCopyMenu}
          />
        </div>
        {(view.gatewayError?.message ?? view.errorLine) ? (
          <p className="qv-alert qv-alert-danger qv-chat-error" role="alert">
            {view.gatewayError?.message ?? view.errorLine}
            {view.gatewayError?.sessionRefused && auth.session ? (
              // The way out of a session the AI service will not take: the header offers the
              // sign-in once signed out.
              <button type="button" className="qv-button qv-chat-error-action" onClick={() => void auth.signOut()}>
                Sign out
              </button>
            ) : null}
          </p>
        ) : null}
        <ChatComposer
          text={view.composer}
          busy={busy}
          generating={activeGenerating}
          canSend={chatAvailable && !activeGenerating && !busy}
          canAttach={desktop && Boolean(props.vaultRoot)}
          copied={view.composerCopied}
          onInput={persistence.onComposerInput}
          onSend={() => void send.sendMessage()}
          onStop={send.stopGeneration}
          onAttach={() => setAttachOpen(true)}
          onCopy={() => void clipboard.copyComposer()}
        />
      </div>
      <ChatWorkspaceDialogs
        core={core}
        tabs={tabs}
        compression={compression}
        contextFiles={contextFiles}
        vaultSave={vaultSave}
        clipboard={clipboard}
        saveBusy={exportJob.isBusy}
        attachOpen={attachOpen}
        onCloseAttach={closeAttach}
        packLibraryOpen={packLibraryOpen}
        onClosePackLibrary={() => setPackLibraryOpen(false)}
      />
    </section>
  );
}
