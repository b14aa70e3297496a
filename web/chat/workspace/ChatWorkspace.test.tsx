import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { authValue, sessionFor } from '../../shell/testing/authValue';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
vi.mock('../../shell/settings/buildSettings', () => ({ buildSettings: { GATEWAY_URL: 'https://gw.example.test' } }));

const { AuthContext } = await import('../../shell/auth/AuthContext');
const { ChatWorkspace } = await import('./ChatWorkspace');
const { VaultExportJobProvider } = await import('../vault-save/VaultExportJobProvider');
const { VaultIntakeDialogProvider } = await import('../../files/intake/VaultIntakeDialogProvider');
const { VaultExportJobStore } = await import('../vault-save/vaultExportJob');
const { buttonNamed, click, renderInDocument } = await import('../../shell/testing/renderInDocument');
type Props = import('./ChatWorkspace').ChatWorkspaceProps;
const { props } = await import('../testing/mountChatHooks');
const { PromptFlow } = await import('../../files/prompt/PromptFlow');
const { builtInOutputPresets } = await import('../../catalogues/presets/builtInOutputPresets');
type HandedOverDraft = import('../core/chatWorkspaceView').HandedOverDraft;

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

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
    vi.stubGlobal(
      'fetch',
      (_url: string, init: RequestInit) =>
        new Promise((_r, reject) => init.signal!.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    );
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

    await m.rerender(view({ pendingComposerDraft: { text: '  from a prompt  ' } }));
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
    expect(
      fakeShell.calls
        .filter((c) => c.cmd === 'chat_history_replace_messages' && c.args.sessionId === 's1')
        .every((c) => (c.args.messages as unknown[]).length === 2),
    ).toBe(true);
    await m.unmount();
  });
});

describe('ChatWorkspace saving into the vault', () => {
  const sessionOf = (id: string, title: string) => ({ ...session, id, titlePreview: title });
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1', 's2'] }));
    fakeShell.answer('chat_history_get_session', (args) => ({
      session: sessionOf(String(args.sessionId), args.sessionId === 's1' ? 'First' : 'Second'),
      messages: [
        { role: 'user', content: `question of ${String(args.sessionId)}` },
        { role: 'assistant', content: 'answer' },
      ],
      composerDraft: '',
      settings: { mode: 'general', tone: 'default', contextPaths: [] },
    }));
    fakeShell.answer('chat_history_list_open_sessions', () => [sessionOf('s1', 'First'), sessionOf('s2', 'Second')]);
    fakeShell.answer('save_classified_vault_markdown', () => ({ relativePath: 'Coding\\first.md', touchedPaths: ['Coding/first.md'] }));
    fakeShell.answer('increment_manual_classified_save_count', () => ({
      manualClassifiedSaveCount: 1,
      silentVaultSaveEnabled: false,
      aiTaxonomyPrefillEnabled: true,
    }));
    fakeShell.answer('get_vault_automation_prefs', () => ({ manualClassifiedSaveCount: 0, silentVaultSaveEnabled: false, aiTaxonomyPrefillEnabled: true }));
  });
  afterEach(() => vi.unstubAllGlobals());

  it("a reviewed summary closes its own chat, though another chat's save started while the review was open", async () => {
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    const store = new VaultExportJobStore();
    let opener: (() => void) | null = null;
    const toasts: string[] = [];
    const after = vi.fn();
    const m = await renderInDocument(
      <AuthContext.Provider value={authValue({ session: sessionFor('u1') })}>
        <VaultIntakeDialogProvider>
          <VaultExportJobProvider store={store}>
            <ChatWorkspace
              {...props({
                vaultRoot: '/v',
                onCopyToast: (t) => toasts.push(t),
                onVaultAfterClassifiedSave: after,
                onRegisterVaultExportReview: (h) => (opener = h),
              })}
            />
          </VaultExportJobProvider>
        </VaultIntakeDialogProvider>
      </AuthContext.Provider>,
    );
    await settle();
    await act(async () => {
      store.startExport({
        sessionId: 's1',
        sessionLabel: 'First',
        run: async () => store.markReady('s1', 'First', { body: '# First\n', yamlCategory: 'Coding', tagsComma: '', prefillNotice: '' }),
      });
    });
    await settle();
    await act(async () => opener!());
    await settle();
    expect(m.container.textContent).toContain('Save classified note');

    await click(buttonNamed(m.container, 'Close Second'));
    await settle();
    await click(buttonNamed(m.container, 'Save to vault first…'));
    await settle();
    expect(store.getState()).toMatchObject({ status: 'running', sessionId: 's2' });

    await click(buttonNamed(m.container, 'Save file'));
    await settle();
    await settle();
    const meta = fakeShell.calls.filter((c) => c.cmd === 'chat_history_update_session_meta');
    expect(meta.map((c) => c.args)).toEqual([{ sessionId: 's1', patch: { vaultExportRelpath: 'Coding/first.md' } }]);
    const closed = fakeShell.calls.filter((c) => c.cmd === 'chat_history_set_session_status');
    expect(closed.map((c) => c.args)).toEqual([{ sessionId: 's1', status: 'closed' }]);
    expect(fakeShell.commands()).toContain('increment_manual_classified_save_count');
    expect(after).toHaveBeenCalledWith(['Coding/first.md']);
    expect(toasts.at(-1)).toBe('Saved chat to vault: Coding/first.md');
    await act(async () => store.cancelExport());
    await m.unmount();
  });

  it('keeps the unsent message of a chat it saves and closes, in a new chat shown in its place', async () => {
    vi.stubGlobal('fetch', () => new Promise(() => undefined));
    fakeShell.answer('chat_history_get_session', (args) => ({
      session: sessionOf(String(args.sessionId), args.sessionId === 's1' ? 'First' : 'Second'),
      messages: [
        { role: 'user', content: `question of ${String(args.sessionId)}` },
        { role: 'assistant', content: 'answer' },
      ],
      composerDraft: args.sessionId === 's1' ? 'and one more thing' : '',
      settings: { mode: 'general', tone: 'default', contextPaths: [] },
    }));
    fakeShell.answer('chat_history_create_session', () => 's3');
    const store = new VaultExportJobStore();
    let opener: (() => void) | null = null;
    const toasts: string[] = [];
    const m = await renderInDocument(
      <AuthContext.Provider value={authValue({ session: sessionFor('u1') })}>
        <VaultIntakeDialogProvider>
          <VaultExportJobProvider store={store}>
            <ChatWorkspace {...props({ vaultRoot: '/v', onCopyToast: (t) => toasts.push(t), onRegisterVaultExportReview: (h) => (opener = h) })} />
          </VaultExportJobProvider>
        </VaultIntakeDialogProvider>
      </AuthContext.Provider>,
    );
    await settle();
    const composer = () => m.container.querySelector('textarea')!;
    expect(composer().value).toBe('and one more thing');
    await act(async () => {
      store.startExport({
        sessionId: 's1',
        sessionLabel: 'First',
        run: async () => store.markReady('s1', 'First', { body: '# First\n', yamlCategory: 'Coding', tagsComma: '', prefillNotice: '' }),
      });
    });
    await settle();
    await act(async () => opener!());
    await settle();
    await click(buttonNamed(m.container, 'Save file'));
    for (let i = 0; i < 4; i++) await settle();

    expect(fakeShell.calls.filter((c) => c.cmd === 'chat_history_set_session_status').map((c) => c.args)).toEqual([{ sessionId: 's1', status: 'closed' }]);
    expect(fakeShell.commands()).toContain('chat_history_create_session');
    expect(composer().value).toBe('and one more thing');
    const drafts = fakeShell.calls.filter((c) => c.cmd === 'chat_history_set_composer_draft').map((c) => c.args);
    expect(drafts.at(-1)).toEqual({ sessionId: 's3', draft: 'and one more thing' });
    expect(toasts.at(-1)).toBe('Saved chat to vault: Coding/first.md. Your unsent message is in the chat shown now.');
    await m.unmount();
  });
});

describe('ChatWorkspace attaching vault files', () => {
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1'] }));
    fakeShell.answer('chat_history_get_session', () => ({ session, messages: [], composerDraft: '', settings: { contextPaths: ['b.md'] } }));
    fakeShell.answer('chat_history_list_open_sessions', () => [session]);
  });

  const plusButton = (c: HTMLElement) => c.querySelector('button[aria-label="Add vault files to chat"]') as HTMLButtonElement | null;

  it('offers "+" only with a vault', async () => {
    const auth = authValue({ session: sessionFor('u1') });
    const m = await renderInDocument(
      <AuthContext.Provider value={auth}>
        <VaultExportJobProvider>
          <ChatWorkspace {...props()} />
        </VaultExportJobProvider>
      </AuthContext.Provider>,
    );
    await settle();
    expect(plusButton(m.container)).toBeNull();
    await m.unmount();
  });

  it('adds the picked notes to the shared context with their scores and stores them with the chat', async () => {
    fakeShell.answer('search_vault_by_keyword_frequency', () => [{ relativePath: 'notes\\alpha.md', score: 0.4 }]);
    const synced: { paths: string[]; scores: Record<string, number> }[] = [];
    const auth = authValue({ session: sessionFor('u1') });
    const entries = [
      { entryType: 'markdown' as const, relativePath: 'notes/alpha.md', name: 'alpha.md' },
      { entryType: 'markdown' as const, relativePath: 'b.md', name: 'b.md' },
    ];
    const m = await renderInDocument(
      <AuthContext.Provider value={auth}>
        <VaultExportJobProvider>
          <ChatWorkspace
            {...props({
              vaultRoot: '/vault',
              vaultEntries: entries,
              rankedContextPaths: ['b.md'],
              rankedContextScores: { 'b.md': 0.5 },
              onSyncSessionContextToFiles: (paths, scores) => synced.push({ paths, scores }),
            })}
          />
        </VaultExportJobProvider>
      </AuthContext.Provider>,
    );
    await settle();
    await click(plusButton(m.container)!);
    const field = m.container.querySelector<HTMLInputElement>('input[type="search"]')!;
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    await act(async () => {
      setter.call(field, 'quarterly');
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await settle();
    const box = m.container.querySelector<HTMLInputElement>('.qv-chat-attach-pick input')!;
    expect(box.closest('label')!.textContent).toBe('alpha.md');
    await click(box);
    await click(buttonNamed(m.container, 'Add to chat context'));
    await settle();
    expect(synced.at(-1)).toEqual({ paths: ['b.md', 'notes/alpha.md'], scores: { 'b.md': 0.5, 'notes/alpha.md': 0.4 } });
    expect(fakeShell.calls.filter((c) => c.cmd === 'chat_history_update_session_settings').at(-1)?.args).toMatchObject({
      sessionId: 's1',
      patch: { contextPaths: ['b.md', 'notes/alpha.md'] },
    });
    expect(m.container.querySelector('[role="dialog"][aria-labelledby="qv-attach-files-title"]')).toBeNull();
    await m.unmount();
  });
});

describe('a prompt from the Files workspace handed to a new chat', () => {
  const notes: Record<string, string> = {
    'a.md': '---\ncategory: Finance\ntags:\n  - tax\n---\n\nBudget for the quarter ahead.',
    'b.md': '---\ncategory: Legal\n---\n\nLoose note about the supplier.',
    'c.md': '---\ncategory: Legal\n---\n\nA ranked note nobody ticked.',
  };
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1'] }));
    fakeShell.answer('chat_history_get_session', () => ({
      session,
      messages: [],
      composerDraft: '',
      settings: { mode: 'general', tone: 'default', contextPaths: [] },
    }));
    fakeShell.answer('chat_history_list_open_sessions', () => [session]);
    fakeShell.answer('chat_history_create_session', () => 's2');
    fakeShell.answer('read_vault_markdown_file', (args) => notes[String(args.relativePath)]);
  });
  afterEach(() => vi.unstubAllGlobals());

  const match = (path: string) => ({
    hit: { relativePath: path, score: 0.5 },
    entry: { entryType: 'markdown' as const, relativePath: path, name: path },
    reason: 'filename' as const,
  });

  // The host's part as the root plays it: the chat's attached notes are the host's list, which
  // the chat writes back, and a handed-over prompt is passed on to the chat.
  function PromptIntoChat({ ticked }: { ticked: string[] }) {
    const [ranked, setRanked] = useState<{ paths: string[]; scores: Record<string, number> }>({ paths: ticked, scores: {} });
    const [pending, setPending] = useState<HandedOverDraft | null>(null);
    const [request] = useState(() => ({ ranked: ['a.md', 'b.md', 'c.md'].map(match), manualSelection: ticked }));
    return (
      <>
        <PromptFlow
          request={request}
          vaultRoot="/v"
          vaultTaxonomy={[]}
          vaultPromptOutputPresets={[...builtInOutputPresets]}
          vaultPromptTemplates={[]}
          onBusyChange={() => undefined}
          onDone={() => undefined}
          onStatus={() => undefined}
          onError={() => undefined}
          onNotesRewritten={() => undefined}
          onAddCompiledPromptToChat={({ text, paths, scores }) => setPending({ text, contextPaths: paths, contextScores: scores })}
          onSaveCompiledPrompt={() => undefined}
          onTemplateSaved={() => undefined}
          onCopied={() => undefined}
        />
        <ChatWorkspace
          {...props({
            vaultRoot: '/v',
            rankedContextPaths: ranked.paths,
            rankedContextScores: ranked.scores,
            pendingComposerDraft: pending,
            onConsumedComposerDraft: () => setPending(null),
            onSyncSessionContextToFiles: (paths, scores) => setRanked({ paths, scores }),
          })}
        />
      </>
    );
  }

  const bodyOf = (a: string) => notes[a].replace(/^---[\s\S]*?---\n\n/, '');
  const count = (text: string, part: string) => text.split(part).length - 1;

  it.each([
    ['nothing ticked: the ranked rows', [], ['a.md', 'b.md', 'c.md']],
    ['two notes ticked', ['a.md', 'b.md'], ['a.md', 'b.md']],
  ])('%s reach the gateway once each, attached, and the composer holds the prompt alone', async (_, ticked, drawn) => {
    // The ticked notes are the open chat's attached notes, as the Files workspace keeps them.
    fakeShell.answer('chat_history_get_session', () => ({
      session,
      messages: [],
      composerDraft: '',
      settings: { mode: 'general', tone: 'default', contextPaths: ticked },
    }));
    const sent: string[] = [];
    vi.stubGlobal('fetch', async (_url: string, init: RequestInit) => {
      sent.push(String(init.body));
      return new Response(new ReadableStream({ start: () => undefined }), { status: 200 });
    });
    const m = await renderInDocument(
      <AuthContext.Provider value={authValue({ session: sessionFor('u1') })}>
        <VaultExportJobProvider>
          <PromptIntoChat ticked={ticked} />
        </VaultExportJobProvider>
      </AuthContext.Provider>,
    );
    await settle();
    await click(buttonNamed(document.body, 'Save & continue'));
    await settle();
    await click(buttonNamed(document.body, 'Add to chat'));
    await settle();
    await settle();
    const composer = m.container.querySelector('textarea')!;
    expect(composer.value).toContain(`${drawn.length} documents for this chat`);
    for (const path of Object.keys(notes)) expect(composer.value).not.toContain(bodyOf(path));

    await click(buttonNamed(m.container, 'Send message'));
    await settle();
    await settle();
    expect(sent).toHaveLength(1);
    for (const path of Object.keys(notes)) expect([path, count(sent[0], bodyOf(path))]).toEqual([path, drawn.includes(path) ? 1 : 0]);
    await m.unmount();
  });
});

describe('ChatWorkspace with no chat', () => {
  beforeEach(() => {
    localStorage.clear();
    fakeShell.reset();
    fakeShell.answer('chat_history_get_workspace', () => ({ lastActiveSessionId: 's1', lastActiveProviderId: 'gateway', tabSessionIds: ['s1'] }));
    fakeShell.answer('chat_history_get_session', () => ({ session, messages: [], composerDraft: '', settings: {} }));
    fakeShell.answer('chat_history_list_open_sessions', () => [session]);
  });

  it.each([
    ['a build with sign-in, signed out', { configured: true }, 'Sign in to use AI chat (Settings → Account).'],
    ['a build without sign-in', { configured: false }, 'Chat is not available in this build.'],
  ])('an empty chat in %s says what it can offer', async (_, patch, text) => {
    const m = await renderInDocument(
      <AuthContext.Provider value={authValue(patch)}>
        <VaultExportJobProvider>
          <ChatWorkspace {...props()} />
        </VaultExportJobProvider>
      </AuthContext.Provider>,
    );
    await settle();
    expect(m.container.querySelector('.qv-chat-empty')?.textContent).toBe(text);
    await m.unmount();
  });
});
