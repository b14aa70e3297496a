// Gateway failures as the user sees them, and the attached notes sent or refused by their size.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  activeSessionId,
  CHAT,
  composer,
  errorLine,
  eventually,
  freshHome,
  invokeIn,
  railEntries,
  replyOf,
  screenshot,
  seedSession,
  send,
  sseText,
  streamReply,
  threadOf,
  useChatStandIns,
  withChat,
} from '../lib/chatPage.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();

describe('failures and attached notes', () => {
  test('gateway failures show their messages and keep the user message without an empty reply', async () => {
    const html = `<!doctype html><html><head><title>Bad gateway</title></head><body>${'<p>oops</p>'.repeat(60)}</body></html>`;
    const cases = [
      {
        reply: { status: 401, body: { message: 'ignored' } },
        times: 2,
        expect: /^The AI service did not accept your sign-in\. Sign out, then sign in again to chat\.Sign out$/,
      },
      {
        reply: { status: 413, body: '' },
        expect: /^Attached vault context is too large\. Remove some files or use smaller notes \(see size limits in Help\)\.$/,
      },
      { reply: { status: 503, body: { message: 'down' } }, expect: /^AI service temporarily unavailable\.$/ },
      { reply: { status: 500, body: { error: { message: 'Upstream down' } } }, expect: /^Chat failed \(HTTP 500\): Upstream down$/ },
      { reply: { status: 500, body: html, headers: { 'Content-Type': 'text/html' } }, expect: /^The AI service answered with an error page \(HTTP 500\)\.$/ },
      { reply: streamReply([sseText([{ content: 'cut ' }]), { delay: 50 }, { cut: true }]), expect: /./, partial: 'cut' },
    ];
    await withChat({}, async (chat) => {
      const { page } = chat;
      let n = 0;
      for (const c of cases) {
        n += 1;
        // A refused session is renewed once and the message sent again before the refusal shows.
        for (let i = 0; i < (c.times ?? 1); i++) stands.gateway.queue(CHAT, c.reply);
        await send(page, `try ${n}`);
        await errorLine(page).waitFor();
        assert.match(await errorLine(page).textContent(), c.expect);
        await eventually(async () => {
          const thread = await threadOf(page);
          if (c.partial) assert.equal(thread.at(-1).text, c.partial);
          else assert.deepEqual(thread.at(-1), { role: 'user', text: `try ${n}` });
        }, `thread after failure ${n}`);
        await clickVisible(page.getByRole('button', { name: 'New chat', exact: true }));
        await page.getByText('Send a message to start.').waitFor();
      }
      // An end without `done` counts as finished.
      stands.gateway.queue(CHAT, streamReply([sseText([{ content: 'no end marker' }])]));
      await send(page, 'last');
      await eventually(async () => assert.equal((await threadOf(page)).at(-1).text, 'no end marker'), 'ended without done');
      assert.equal(await errorLine(page).count(), 0);
      await screenshot(page, 'after-failures');
    });
  });

  test('attached notes go out as context; a note over the limit sends nothing and gives the text back as the draft', async () => {
    const vault = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-chat-vault-'));
    const home = await freshHome();
    try {
      await mkdir(path.join(vault, 'notes'));
      await writeFile(path.join(vault, 'notes', 'plan.md'), '---\ncategory: Finance\n---\n\n# Budget plan\n\nSpend less.\n');
      await writeFile(path.join(vault, 'big.md'), 'x'.repeat(150_001));
      const withNote = await seedSession(home, { settings: { contextPaths: ['notes/plan.md'] } });
      const withBig = await seedSession(home, { settings: { contextPaths: ['big.md', 'notes/plan.md'] } });
      await invokeIn(home, 'chat_history_set_workspace', {
        payload: { lastActiveSessionId: withNote, lastActiveProviderId: 'gateway', tabSessionIds: [withNote, withBig] },
      });
      await withChat({ home, vault }, async (chat) => {
        const { page } = chat;
        await eventually(async () => assert.equal(await railEntries(page).count(), 2), 'two chats');
        stands.gateway.queue(CHAT, replyOf(['noted']));
        await send(page, 'use my note');
        await eventually(async () => assert.equal((await threadOf(page)).at(-1).text, 'noted'), 'reply');
        const [request] = stands.gateway.requestsTo(CHAT);
        assert.deepEqual(Object.keys(request.body), ['messages', 'mode', 'chatId', 'tone', 'injectContext', 'webSearch']);
        assert.deepEqual(request.body.injectContext, { files: [{ title: 'Budget plan', content: '# Budget plan\n\nSpend less.', category: 'Finance' }] });

        await clickVisible(page.locator(`.qv-chat-rail-entry[data-session-id="${withBig}"] .qv-chat-rail-open`));
        await eventually(async () => assert.equal(await activeSessionId(page), withBig), 'second chat');
        await send(page, 'too much');
        await errorLine(page).getByText('“big.md” is too large for chat context (150,001 characters; limit 150,000 per file).', { exact: false }).waitFor();
        assert.equal(await composer(page).inputValue(), 'too much');
        assert.equal(stands.gateway.requestsTo(CHAT).length, 1, 'nothing sent');
        assert.deepEqual(await threadOf(page), []);
        const detail = await chat.invoke('chat_history_get_session', { sessionId: withBig });
        assert.equal(detail.composerDraft, 'too much', 'the undone text is the stored draft');
        assert.deepEqual(detail.messages, []);
      });
    } finally {
      await rm(home, { recursive: true, force: true });
      await rm(vault, { recursive: true, force: true });
    }
  });
});
