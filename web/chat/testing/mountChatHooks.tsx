// Mounts the chat workspace's core and the hooks a test names, with no workspace around them, so
// that a hook's steps and effects run against the shell's stand-in as they do in the page.
import { act } from 'react';
import { renderInDocument } from '../../shell/testing/renderInDocument';
import { chatHistoryClient } from '../core/chatHistoryClient';
import type { ChatWorkspaceProps } from '../core/chatWorkspaceView';
import { useChatCore, type ChatCore } from '../core/useChatCore';
import { useGeneratingSessions, type GeneratingSessions } from '../core/useGeneratingSessions';
import { VaultExportJobProvider } from '../vault-save/VaultExportJobProvider';

/** Workspace props that do nothing, with the given ones in their place. */
export function props(patch: Partial<ChatWorkspaceProps> = {}): ChatWorkspaceProps {
  const nothing = () => undefined;
  return {
    embedded: true,
    open: true,
    onClose: nothing,
    vaultRoot: null,
    rankedContextPaths: [],
    rankedContextScores: {},
    onContextCapToast: nothing,
    onCopyToast: nothing,
    vaultTaxonomy: [],
    vaultPromptOutputPresets: [],
    vaultPromptTemplates: [],
    pendingComposerDraft: null,
    onConsumedComposerDraft: nothing,
    vaultEntries: [],
    semanticStrictness: 'balanced',
    showSemanticDebugScores: false,
    showSearchMatchBadges: false,
    semanticThresholdBias: 0,
    semanticMaxExpansion: 10,
    onSyncSessionContextToFiles: nothing,
    onNewChatClearVaultContext: nothing,
    onVaultAfterClassifiedSave: nothing,
    onRefreshVaultTaxonomy: async () => undefined,
    onRegisterVaultExportReview: nothing,
    onStartMemoryPackInChat: nothing,
    ...patch,
  };
}

export interface MountedChatHooks<T> {
  core: ChatCore;
  /** What the hooks gave on the latest render. */
  hooks(): T;
  unmount(): Promise<void>;
}

/** Lets every answer and effect that is due run. */
export const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

export async function mountChatHooks<T>(
  use: (core: ChatCore, generating: GeneratingSessions) => T,
  {
    accessToken = 'token',
    patch = {},
    renewSession,
  }: { accessToken?: string | null; patch?: Partial<ChatWorkspaceProps>; renewSession?: () => Promise<string | null> } = {},
): Promise<MountedChatHooks<T>> {
  const seen: { core: ChatCore | null; hooks: T | null } = { core: null, hooks: null };
  const given = props(patch);
  function Hooks() {
    const generating = useGeneratingSessions();
    const core = useChatCore(given, accessToken, generating, chatHistoryClient, true, renewSession);
    seen.core = core;
    seen.hooks = use(core, generating);
    return null;
  }
  const mounted = await renderInDocument(
    <VaultExportJobProvider>
      <Hooks />
    </VaultExportJobProvider>,
  );
  return { core: seen.core!, hooks: () => seen.hooks!, unmount: mounted.unmount };
}
