// The notes attached in a chat stay that chat's own: ticking matches in the Files search (which
// picks notes for a compiled prompt) neither replaces them nor adds to them, and the next message
// sends exactly the notes the chat shows.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { activeSessionId, CHAT, eventually, replyOf, send, threadOf, UI_LIMIT_MS, useChatStandIns, withChat } from '../lib/chatPage.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { checkVisible, clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();
const scratch = useScratch('qs-e2e-files-selection-');

const attachedTitles = (page) =>
  page
    .getByRole('list', { name: 'Vault files attached to this chat' })
    .getByRole('listitem')
    .evaluateAll((items) => items.map((i) => i.title));

describe('a chat and the Files selection', () => {
  test('ticking Files matches leaves the notes attached in the chat as they are, and the send carries only those', async () => {
    const vault = path.join(scratch.dir, 'vault');
    await mkdir(vault, { recursive: true });
    await writeFile(path.join(vault, 'Plan for Monday.md'), 'Call the printer.\n');
    await writeFile(path.join(vault, 'Budget plan.md'), 'Spend less.\n');
    await writeFile(path.join(vault, 'Budget notes.md'), 'Receipts.\n');

    await withChat({ vault }, async (chat) => {
      const { page } = chat;
      stands.gateway.queue(CHAT, replyOf(['hello']));
      await send(page, 'start');
      await eventually(async () => assert.equal((await threadOf(page)).at(-1).text, 'hello'), 'first reply');
      const id = await activeSessionId(page);

      await clickVisible(page.getByRole('button', { name: 'Add vault files to chat' }));
      const dialog = page.getByRole('dialog', { name: 'Add vault files to chat' });
      await dialog.getByPlaceholder('Search files… (use ~ for semantic)').fill('monday');
      await checkVisible(dialog.getByRole('checkbox', { name: 'Plan for Monday.md' }));
      await clickVisible(dialog.getByRole('button', { name: 'Add to chat context' }));
      await dialog.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });

      await clickVisible(page.getByRole('button', { name: 'Files workspace — browse and edit vault notes' }));
      await page.getByLabel('Filter Markdown files by file name').fill('budget');
      await checkVisible(page.getByLabel('Select Budget plan.md for prompt compile'));
      await checkVisible(page.getByLabel('Select Budget notes.md for prompt compile'));
      await clickVisible(page.getByRole('button', { name: 'Chat workspace — AI assistant' }));

      await clickVisible(page.getByRole('button', { name: /^Chat settings · 1 file/ }));
      assert.deepEqual(await attachedTitles(page), ['Plan for Monday.md']);
      await eventually(async () => {
        const { settings } = await chat.invoke('chat_history_get_session', { sessionId: id });
        assert.deepEqual(settings.contextPaths, ['Plan for Monday.md']);
      }, 'stored context paths');

      stands.gateway.queue(CHAT, replyOf(['noted']));
      await send(page, 'what is on for Monday?');
      await stands.gateway.waitForRequests(CHAT, 2);
      const files = stands.gateway.requestsTo(CHAT)[1].body.injectContext?.files ?? [];
      assert.deepEqual(
        files.map((f) => f.content),
        ['Call the printer.'],
      );
      await eventually(async () => assert.equal((await threadOf(page)).at(-1).text, 'noted'), 'second reply');
    });
  });
});
