// The root's toast over the Files workspace with a note open in Source: a quick capture saved
// from the keyboard says so in a toast that lies over no text on screen (the editor's shortcut
// legend among them) and shows its whole text, at the desktop window's default size and at a
// laptop's, in both themes.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { screenshot, watchToast } from '../lib/chatPage.mjs';
import { UI_LIMIT_MS } from '../lib/filesWorkspace.mjs';
import { openNoteAt, withOpsVault } from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-files-toasts-');

const CASES = [
  { width: 800, height: 600, colorScheme: 'dark' },
  { width: 800, height: 600, colorScheme: 'light' },
  { width: 1280, height: 800, colorScheme: 'dark' },
  { width: 1280, height: 800, colorScheme: 'light' },
];

describe('toasts over the Files workspace', () => {
  for (const { colorScheme, width, height } of CASES) {
    test(`a saved capture's toast lies over no text of the open note at ${width}x${height}, ${colorScheme}`, async () => {
      await withOpsVault(
        scratch.dir,
        async ({ page }) => {
          await openNoteAt(page, 'projects/plan.md');
          await clickVisible(page.getByRole('button', { name: 'Source' }));
          // The legend is folded at first; unfolded, it is text the toast must keep clear of.
          const legendToggle = page.getByRole('button', { name: 'Keyboard shortcuts' });
          await legendToggle.waitFor({ timeout: UI_LIMIT_MS });
          if ((await legendToggle.getAttribute('aria-expanded')) !== 'true') await clickVisible(legendToggle);
          await page.locator('.qv-editor-legend').waitFor({ timeout: UI_LIMIT_MS });
          await page.keyboard.press('Control+Shift+Space');
          const dialog = page.getByRole('dialog', { name: 'Quick capture' });
          await dialog.waitFor({ timeout: UI_LIMIT_MS });
          await page.keyboard.type('Call notes');
          await clickVisible(dialog.getByPlaceholder('Paste or type memory content…'));
          await page.keyboard.type('Phone call');
          await watchToast(page);
          await clickVisible(dialog.getByRole('button', { name: 'Save capture' }));
          await dialog.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
          await page.locator('.app-toast').waitFor({ timeout: UI_LIMIT_MS });
          await screenshot(page, `toast-over-files-${width}x${height}-${colorScheme}`);
          await page.locator('.app-toast').waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
          const watched = await page.evaluate(() => window.__toastWatch);
          assert.ok(watched.frames > 0, 'the toast was watched');
          assert.deepEqual(watched.cut, [], 'frames with the toast text cut');
          assert.deepEqual(watched.overText, [], 'texts the toast lay over');
        },
        {},
        { colorScheme, width, height },
      );
    });
  }
});
