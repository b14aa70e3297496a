// The root's toast over the chat on a crowded screen: with the long-thread banner and an error
// line showing, a toast said about the composer (its draft copied) lies over neither the message
// field nor Send nor any text in any frame of its life, at the desktop window's default size and
// at a laptop's, in both themes, and it reads as a success. Over Settings with its advanced
// options, a toast shows its whole text and lies over none of them.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { composer, invokeIn, screenshot, seedSession, showLongThreadAndError, useChatStandIns, watchToast, withChat, withFreshHome } from '../lib/chatPage.mjs';
import { clickAfterWheel, checkVisible, clickVisible, wheelIntoView } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();

const CASES = [
  { width: 800, height: 600, colorScheme: 'dark' },
  { width: 800, height: 600, colorScheme: 'light' },
  { width: 1280, height: 800, colorScheme: 'dark' },
  { width: 1280, height: 800, colorScheme: 'light' },
];

describe('toasts over the chat', () => {
  for (const { colorScheme, ...size } of CASES) {
    test(`a toast about the composer leaves the composer and Send clear at ${size.width}x${size.height}, ${colorScheme}`, async () => {
      await withFreshHome(async (home) => {
        const id = await seedSession(home, { messages: [{ role: 'user', content: 'U' }] });
        await invokeIn(home, 'chat_history_set_workspace', { payload: { lastActiveSessionId: id, lastActiveProviderId: 'gateway', tabSessionIds: [id] } });
        await withChat({ home, storage: { 'quillstack.theme': colorScheme } }, async ({ page, host }) => {
          await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
          await showLongThreadAndError(page, id, size, stands.gateway);
          assert.equal(
            await page.locator('.app-shell').evaluate((el, theme) => el.classList.contains(`theme-${theme}`), colorScheme),
            true,
            `the ${colorScheme} theme`,
          );
          await clickVisible(composer(page));
          await page.keyboard.type('A draft to keep');

          await watchToast(page);
          await clickVisible(page.getByRole('button', { name: 'Copy composer draft to clipboard' }));
          await page.locator('.app-toast', { hasText: 'Copied to clipboard' }).waitFor();
          await screenshot(page, `toast-over-chat-${size.width}x${size.height}-${colorScheme}`);
          await page.locator('.app-toast').waitFor({ state: 'detached' });
          const watched = await page.evaluate(() => window.__toastWatch);
          assert.ok(watched.frames > 0, 'the toast was watched');
          assert.deepEqual(watched.tones, ['success']);
          assert.deepEqual(watched.over, [], 'frames with the toast over the composer or Send');
          assert.deepEqual(watched.cut, [], 'frames with the toast text cut');
          assert.deepEqual(watched.overText, [], 'texts the toast lay over');
        });
      });
    });
  }

  for (const { colorScheme, ...size } of CASES) {
    test(`a toast over Settings' advanced options shows its whole text over none of them at ${size.width}x${size.height}, ${colorScheme}`, async () => {
      await withChat({ storage: { 'quillstack.theme': colorScheme } }, async ({ page }) => {
        await page.setViewportSize(size);
        const content = page.locator('.settings-content');
        await clickVisible(page.getByRole('button', { name: 'Open settings' }));
        const advanced = page.getByRole('checkbox', { name: /Advanced settings/ });
        await wheelIntoView(content, advanced);
        await checkVisible(advanced);
        await clickAfterWheel(content, page.getByRole('button', { name: /Chat Settings/ }));
        const cap = page.getByRole('spinbutton', { name: 'Maximum files (1–10)' });
        await clickAfterWheel(content, cap);
        await page.keyboard.press('Control+A');
        await page.keyboard.type('3');
        await watchToast(page);
        // Leaving the field stores the cap and says so.
        await page.keyboard.press('Tab');
        await page.locator('.app-toast', { hasText: 'Chat context cap: 3 file(s).' }).waitFor();
        await screenshot(page, `toast-over-settings-${size.width}x${size.height}-${colorScheme}`);
        await page.locator('.app-toast').waitFor({ state: 'detached' });
        const watched = await page.evaluate(() => window.__toastWatch);
        assert.ok(watched.frames > 0, 'the toast was watched');
        assert.deepEqual(watched.cut, [], 'frames with the toast text cut');
        assert.deepEqual(watched.overText, [], 'texts the toast lay over');
      });
    });
  }
});
