// The first formatted message after start, while the formatting code is still on its way (a slow
// disk, a busy machine): the message's own text shows at once, never a loading line in its place,
// and the formatted text takes its place once the code is there.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { eventually, invokeIn, screenshot, seedSession, threadOf, useChatStandIns, withChat, withFreshHome } from '../lib/chatPage.mjs';

useChatStandIns();

const REPLY = 'The **first** reply of the day.';

/** Holds the formatting code's request until `release` is called. */
function holdFormattingCode() {
  let release;
  const released = new Promise((r) => (release = r));
  const held = [];
  return {
    held,
    release,
    async onPage(page) {
      await page.route('**/assets/MarkdownPreview-*.js', async (route) => {
        held.push(route.request().url());
        await released;
        await route.continue().catch(() => undefined);
      });
    },
  };
}

describe('the first formatted message after start', () => {
  for (const colorScheme of ['dark', 'light']) {
    test(`shows its text while the formatting code loads (${colorScheme})`, async () => {
      await withFreshHome(async (home) => {
        const id = await seedSession(home, {
          messages: [
            { role: 'user', content: 'Good morning' },
            { role: 'assistant', content: REPLY },
          ],
        });
        await invokeIn(home, 'chat_history_set_workspace', { payload: { lastActiveSessionId: id, lastActiveProviderId: 'gateway', tabSessionIds: [id] } });
        const code = holdFormattingCode();
        await withChat({ home, storage: { 'quillstack.theme': colorScheme }, onPage: (page) => code.onPage(page) }, async ({ page }) => {
          await eventually(async () => assert.equal((await threadOf(page)).length, 2), 'the thread drawn');
          assert.ok(code.held.length > 0, 'the formatting code is still held back');
          assert.deepEqual(await threadOf(page), [
            { role: 'user', text: 'Good morning' },
            { role: 'assistant', text: REPLY },
          ]);
          assert.equal(await page.getByText('Loading preview…').count(), 0, 'no loading line in place of a message');
          await screenshot(page, `first-reply-loading-${colorScheme}`);
          code.release();
          const strong = page.locator('.qv-chat-bubble-assistant .markdown-preview strong');
          await strong.waitFor();
          assert.equal(await strong.textContent(), 'first');
        });
      });
    });
  }
});
