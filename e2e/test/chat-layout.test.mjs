// The chat at the desktop window's default size: with the settings bar open, context files
// listed and a long draft in the composer, the thread keeps at least half of the workspace's
// height; the bars and the composer give way (they scroll inside themselves).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { makeFolder } from '../lib/filesWorkspace.mjs';
import { composer, screenshot, useChatStandIns, withChat } from '../lib/chatPage.mjs';
import { useScratch } from '../lib/scratch.mjs';

useChatStandIns();
const scratch = useScratch('qs-e2e-chat-layout-');

describe('the chat at 800x600', () => {
  for (const colorScheme of ['dark', 'light']) {
    test(`the thread keeps half the workspace's height (${colorScheme})`, async () => {
      const files = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`Context note ${i + 1}.md`, `# Context ${i + 1}\n`]));
      const vault = await makeFolder(scratch.dir, files);
      await withChat({ vault, storage: { 'quillstack.theme': colorScheme } }, async ({ page }) => {
        await page.setViewportSize({ width: 800, height: 600 });
        await page.getByRole('button', { name: 'Add vault files to chat' }).click();
        const dialog = page.getByRole('dialog', { name: 'Add vault files to chat' });
        await dialog.getByPlaceholder('Search files… (use ~ for semantic)').fill('Context note');
        await dialog.getByRole('checkbox', { name: 'Context note 12.md' }).waitFor();
        await dialog.getByText('Searching…').waitFor({ state: 'detached', timeout: 30_000 });
        await dialog.getByRole('button', { name: 'Select all shown' }).click();
        await dialog.getByRole('button', { name: 'Add to chat context' }).click();
        await dialog.waitFor({ state: 'detached' });
        await page.getByRole('button', { name: /^Chat settings/ }).click();
        await page.getByText('Instruction preview — tone, template, and reply rules sent to the gateway for this chat.').waitFor();
        await composer(page).fill(Array.from({ length: 14 }, (_, i) => `Line ${i + 1} of a long draft`).join('\n'));
        await screenshot(page, `layout-800x600-${colorScheme}`);
        const heights = await page.evaluate(() => {
          const main = document.querySelector('.qv-chat-main').getBoundingClientRect();
          const thread = document.querySelector('.qv-chat-messages').getBoundingClientRect();
          const composerBox = document.querySelector('.qv-chat-composer').getBoundingClientRect();
          return { main: main.height, thread: thread.height, composerBottom: composerBox.bottom, mainBottom: main.bottom };
        });
        assert.ok(heights.thread >= heights.main / 2, `the thread is ${heights.thread}px of ${heights.main}px`);
        assert.ok(heights.composerBottom <= heights.mainBottom + 1, 'the composer stays inside the workspace');
      });
    });
  }
});
