// The chat at the desktop window's default size: with the settings bar open, context files
// listed and a long draft in the composer, the thread keeps at least 40 % of the room it shares
// with the panel; the panel and the composer give way (they scroll inside themselves). With an
// offered update, the long-thread banner and an error line, the banners fold into one line each
// and the thread keeps most of the window. A long chat keeps to its end when the window changes
// size, before it is opened or once it is drawn.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { makeFolder } from '../lib/filesWorkspace.mjs';
import { composer, eventually, invokeIn, screenshot, seedSession, showLongThreadAndError, useChatStandIns, withChat, withFreshHome } from '../lib/chatPage.mjs';
import { makeStandInCertificates, manifestFor, signRelease, startUpdateServer } from '../lib/updateServer.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();
const scratch = useScratch('qs-e2e-chat-layout-');

describe('the chat at 800x600', () => {
  for (const colorScheme of ['dark', 'light']) {
    test(`the thread keeps 40 % of the room it shares with the open panel (${colorScheme})`, async () => {
      const files = Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`Context note ${i + 1}.md`, `# Context ${i + 1}\n`]));
      const vault = await makeFolder(scratch.dir, files);
      await withChat({ vault, storage: { 'quillstack.theme': colorScheme } }, async ({ page }) => {
        await page.setViewportSize({ width: 800, height: 600 });
        await clickVisible(page.getByRole('button', { name: 'Add vault files to chat' }));
        const dialog = page.getByRole('dialog', { name: 'Add vault files to chat' });
        await dialog.getByPlaceholder('Search files… (use ~ for semantic)').fill('Context note');
        await dialog.getByRole('checkbox', { name: 'Context note 12.md' }).waitFor();
        await dialog.getByText('Searching…').waitFor({ state: 'detached', timeout: 30_000 });
        await clickVisible(dialog.getByRole('button', { name: 'Select all shown' }));
        await clickVisible(dialog.getByRole('button', { name: 'Add to chat context' }));
        await dialog.waitFor({ state: 'detached' });
        await clickVisible(page.getByRole('button', { name: /^Chat settings/ }));
        await page.getByText('Instruction preview — tone, template, and reply rules sent to the gateway for this chat.').waitFor();
        await composer(page).fill(Array.from({ length: 14 }, (_, i) => `Line ${i + 1} of a long draft`).join('\n'));
        await screenshot(page, `layout-800x600-${colorScheme}`);
        const heights = await page.evaluate(() => {
          const main = document.querySelector('.qv-chat-middle').getBoundingClientRect();
          const thread = document.querySelector('.qv-chat-messages').getBoundingClientRect();
          const composerBox = document.querySelector('.qv-chat-composer').getBoundingClientRect();
          return { main: main.height, thread: thread.height, composerBottom: composerBox.bottom };
        });
        // The open panel and the thread share the room the header and the composer leave.
        assert.ok(heights.thread >= 0.4 * heights.main - 8, `the thread is ${heights.thread}px of ${heights.main}px`);
        const workspaceBottom = await page.evaluate(() => document.querySelector('.qv-chat-main').getBoundingClientRect().bottom);
        assert.ok(heights.composerBottom <= workspaceBottom + 1, 'the composer stays inside the workspace');
      });
    });
  }
});

describe('banners over the chat', () => {
  // How much of the window the thread keeps under the three notices, at least (at 800x600 the
  // chip row and the composer take their room too).
  const CASES = [
    { width: 800, height: 600, colorScheme: 'dark', share: 0.33 },
    { width: 800, height: 600, colorScheme: 'light', share: 0.33 },
    { width: 1280, height: 800, colorScheme: 'dark', share: 0.4 },
    { width: 1280, height: 800, colorScheme: 'light', share: 0.4 },
  ];
  for (const { colorScheme, share, ...size } of CASES) {
    test(`with an offered update, the long-thread banner and an error line the thread keeps ${Math.round(share * 100)} % of the window at ${size.width}x${size.height}, ${colorScheme}`, async () => {
      const release = path.join(scratch.dir, `release-${colorScheme}-${size.width}`);
      await writeFile(release, 'stand-in release\n');
      const server = await startUpdateServer((await makeStandInCertificates(scratch.dir)).good);
      server.serve('/latest.json', manifestFor('9.9.9', '/releases/good', await signRelease(release, 'stand-in release 9.9.9'), 'Faster search. '.repeat(12)));
      try {
        await withFreshHome(async (home) => {
          const id = await seedSession(home, { messages: [{ role: 'user', content: 'U' }] });
          await invokeIn(home, 'chat_history_set_workspace', { payload: { lastActiveSessionId: id, lastActiveProviderId: 'gateway', tabSessionIds: [id] } });
          await withChat({ home, storage: { 'quillstack.theme': colorScheme } }, async ({ page }) => {
            await showLongThreadAndError(page, id, size, stands.gateway);
            await page.locator('.update-banner', { hasText: 'Quillstack 9.9.9 is ready to install.' }).waitFor({ timeout: 15_000 });
            await screenshot(page, `banners-${size.width}x${size.height}-${colorScheme}`);
            const boxes = await page.evaluate(() => {
              const box = (selector) => document.querySelector(selector).getBoundingClientRect();
              return { thread: box('.qv-chat-messages').height, send: box('button[aria-label="Send message"]').bottom };
            });
            assert.ok(boxes.thread >= share * size.height, `the thread is ${boxes.thread}px of a ${size.height}px window`);
            assert.ok(boxes.send <= size.height, 'Send stays inside the window');
          });
        });
      } finally {
        await server.close();
      }
    });
  }
});

describe('a long chat at its end', () => {
  const thread = (tag) =>
    Array.from({ length: 80 }, (_, i) =>
      i % 2 === 0
        ? { role: 'user', content: `Question ${tag} ${i}` }
        : { role: 'assistant', content: `### Answer ${tag} ${i}\n\n- a step\n- another **step**\n\n\`\`\`\ncode ${i}\n\`\`\`\n` },
    );
  const distanceFromEnd = (page) =>
    page.evaluate(() => {
      const list = document.querySelector('.qv-chat-messages');
      return list.scrollHeight - list.scrollTop - list.clientHeight;
    });
  const drawn = (page) =>
    page.waitForFunction(
      () => document.querySelectorAll('.qv-chat-messages .qv-chat-bubble').length === 80 && document.querySelectorAll('.qv-chat-messages h3').length === 40,
    );

  test('at 800x600 a long chat keeps its header and its composer inside the workspace', async () => {
    await withFreshHome(async (home) => {
      const id = await seedSession(home, { messages: thread('c') });
      await invokeIn(home, 'chat_history_set_workspace', {
        payload: { lastActiveSessionId: id, lastActiveProviderId: 'gateway', tabSessionIds: [id] },
      });
      await withChat({ home }, async ({ page }) => {
        await page.setViewportSize({ width: 800, height: 600 });
        await drawn(page);
        await screenshot(page, 'layout-800x600-long-chat');
        const boxes = await page.evaluate(() => {
          const box = (selector) => document.querySelector(selector).getBoundingClientRect();
          const send = document.querySelector('.qv-chat-composer button[aria-label="Send message"]');
          return { main: box('.qv-chat-main'), thread: box('.qv-chat-messages'), send: send.getBoundingClientRect() };
        });
        assert.ok(boxes.send.bottom <= boxes.main.bottom + 1, `Send ends at ${boxes.send.bottom}px, the workspace at ${boxes.main.bottom}px`);
        assert.ok(boxes.thread.height >= boxes.main.height / 2, `the thread is ${boxes.thread.height}px of ${boxes.main.height}px`);
      });
    });
  });

  test('stays at its end when the window gets smaller, once drawn or just before it opens', async () => {
    await withFreshHome(async (home) => {
      const small = await seedSession(home, { messages: [{ role: 'user', content: 'hello' }] });
      const first = await seedSession(home, { messages: thread('a') });
      const second = await seedSession(home, { messages: thread('b') });
      await invokeIn(home, 'chat_history_set_workspace', {
        payload: { lastActiveSessionId: small, lastActiveProviderId: 'gateway', tabSessionIds: [small, first, second] },
      });
      await withChat({ home }, async ({ page }) => {
        const open = (id) => clickVisible(page.locator(`.qv-chat-rail-entry[data-session-id="${id}"] .qv-chat-rail-open`));
        await open(first);
        await drawn(page);
        await eventually(async () => assert.ok((await distanceFromEnd(page)) <= 1), 'the opened chat at its end');
        await page.setViewportSize({ width: 800, height: 860 });
        await eventually(
          async () => assert.ok((await distanceFromEnd(page)) <= 1, `${await distanceFromEnd(page)} px from the end`),
          'at its end after the resize',
        );

        await page.setViewportSize({ width: 1280, height: 860 });
        await open(small);
        await page.waitForFunction(() => document.querySelectorAll('.qv-chat-messages .qv-chat-bubble').length === 1);
        await page.setViewportSize({ width: 800, height: 860 });
        await open(second);
        await drawn(page);
        await eventually(
          async () => assert.ok((await distanceFromEnd(page)) <= 1, `${await distanceFromEnd(page)} px from the end`),
          'the chat opened after the resize at its end',
        );
      });
    });
  });
});
