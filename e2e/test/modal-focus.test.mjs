// The modal dialogs of the frame and the keyboard: Settings and the user guide take focus when
// they open, keep Tab inside, and give focus back to the button that opened them.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { settingsDialog, UI_LIMIT_MS, useFrameSuite } from '../lib/frame.mjs';

const { withFrame, screenshot } = useFrameSuite('modal-focus');

describe('modal dialogs and focus', () => {
  const focused = (page) =>
    page.evaluate(() => {
      const el = document.activeElement;
      return {
        label: el?.getAttribute('aria-label') ?? el?.textContent?.trim().slice(0, 40) ?? null,
        dialog: el?.closest('[role="dialog"]')?.getAttribute('aria-labelledby') ?? null,
        isBody: el === document.body,
      };
    });

  async function tabStaysInside(page, dialogTitleId) {
    for (const key of ['Tab', 'Shift+Tab']) {
      for (let i = 0; i < 40; i++) {
        await page.keyboard.press(key);
        const now = await focused(page);
        assert.equal(now.dialog, dialogTitleId, `${key} #${i + 1} left the dialog for ${now.label}`);
      }
    }
  }

  test('Settings takes focus, keeps Tab inside and gives focus back to its button; Escape leaves it open', async () => {
    await withFrame({}, async ({ page }) => {
      const opener = page.getByRole('button', { name: 'Open settings' });
      await opener.focus();
      await page.keyboard.press('Enter');
      await settingsDialog(page).waitFor();
      assert.equal((await focused(page)).dialog, 'settings-dialog-title', 'focus moved into the dialog');
      await tabStaysInside(page, 'settings-dialog-title');
      await page.keyboard.press('Escape');
      assert.ok(await settingsDialog(page).isVisible(), 'Settings has no Escape key');

      await settingsDialog(page).getByRole('button', { name: 'Close settings' }).focus();
      await page.keyboard.press('Enter');
      await settingsDialog(page).waitFor({ state: 'detached' });
      assert.deepEqual(await focused(page), { label: 'Open settings', dialog: null, isBody: false });
    });
  });

  test('the guide takes focus on its text, scrolls with the keys at once, and Escape gives focus back to Help', async () => {
    await withFrame({}, async ({ page }) => {
      await page.getByRole('button', { name: 'Open user guide' }).focus();
      await page.keyboard.press('Enter');
      const guide = page.getByRole('dialog', { name: 'User guide' });
      await guide.locator('#the-file-list').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('help-body')), true);
      await page.keyboard.press('PageDown');
      await page.waitForFunction(() => document.querySelector('.help-body').scrollTop > 0);
      await screenshot(page, 'guide-keyboard-scrolled');
      await tabStaysInside(page, 'help-manual-title');

      await page.keyboard.press('Escape');
      await guide.waitFor({ state: 'detached' });
      assert.deepEqual(await focused(page), { label: 'Open user guide', dialog: null, isBody: false });
    });
  });
});
