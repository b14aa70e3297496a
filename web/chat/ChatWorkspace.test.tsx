import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { authValue, sessionFor } from '../shell/testing/authValue';

vi.mock('../shell/ipc', async () => {
  const { fakeShell } = await import('../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../shell/settings/buildSettings', () => ({ buildSettings: { GATEWAY_URL: 'https://gw.example.test' } }));

const { AuthContext } = await import('../shell/auth/AuthContext');
const { ChatWorkspace } = await import('./ChatWorkspace');
const { VaultExportJobProvider } = await import('./VaultExportJobProvider');
const { buttonNamed, click, renderInDocument } = await import('../shell/testing/renderInDocument');
type Props = import('./ChatWorkspace').ChatWorkspaceProps;

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

function props(patch: Partial<Props> = {}): Props {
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
    onRegisterFilesContextHandler: nothing,
    onNewChatClearVaultContext: nothing,
    onVaultAfterClassifiedSave: nothing,
    onRefreshVaultTaxonomy: async () => undefined,
    onRegisterVaultExportReview: nothing,
    onStartMemoryPackInChat: nothing,
    ...patch,
  };
}

const session = { id: 's1', providerId: 'gateway', model: 'general', titlePreview: 'T', status: 'open', createdAt: 1, updatedAt: 1, tabOrder: 0 };

describe('ChatWorkspace under the busy overlay', () => {
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1'] }));
    fakeShell.answer('chat_history_get_session', () => ({
      session,
      messages: [
        { role: 'user', content: 'first' },
        { role: 'assistant', content: 'x'.repeat(12_000) },
      ],
      composerDraft: 'typed by the user',
      settings: { mode: 'general', tone: 'default', contextPaths: [], renderMarkdown: false },
    }));
    fakeShell.answer('chat_history_list_open_sessions', () => [session]);
    fakeShell.answer('chat_history_create_session', () => 's2');
  });
  afterEach(() => vi.unstubAllGlobals());

  it('a pending composer text waits for the overlay instead of replacing what was typed', async () => {
    // The summary never answers until it is aborted.
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => new Promise((_r, reject) => init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))));
    const consumed = vi.fn();
    const auth = authValue({ session: sessionFor('u1') });
    const view = (p: Partial<Props>) => (
      <AuthContext.Provider value={auth}>
        <VaultExportJobProvider>
          <ChatWorkspace {...props({ onConsumedComposerDraft: consumed, ...p })} />
        </VaultExportJobProvider>
      </AuthContext.Provider>
    );
    const m = await renderInDocument(view({}));
    await settle();
    const composer = () => m.container.querySelector('textarea')!;
    expect(composer().value).toBe('typed by the user');

    await click(buttonNamed(m.container, 'Compress…'));
    await click(buttonNamed(m.container, 'Compress'));
    expect(m.container.textContent).toContain('Compressing thread…');

    await m.rerender(view({ pendingComposerDraft: '  from a prompt  ' }));
    await settle();
    expect(consumed).not.toHaveBeenCalled();
    expect(composer().value).toBe('typed by the user');
    expect(fakeShell.commands()).not.toContain('chat_history_create_session');

    await click(buttonNamed(m.container, 'Cancel'));
    await settle();
    await settle();
    expect(m.container.textContent).not.toContain('Compressing thread…');
    expect(consumed).toHaveBeenCalledTimes(1);
    expect(fakeShell.commands()).toContain('chat_history_create_session');
    expect(composer().value).toBe('from a prompt');
    // The cancelled compression stored nothing over the thread.
    expect(fakeShell.calls.filter((c) => c.cmd === 'chat_history_replace_messages' && c.args.sessionId === 's1').every((c) => (c.args.messages as unknown[]).length === 2)).toBe(true);
    await m.unmount();
  });
});
