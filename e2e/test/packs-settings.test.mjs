// The "Memory packs" block of Chat Settings, with no vault and over a vault the test writes. No
// gateway runs here, so the remote catalogue is unreachable and the built-in manifest is listed.
import assert from 'node:assert/strict';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, makeFolder, withWorkspace } from '../lib/filesWorkspace.mjs';
import { BUILT_IN_ORDER, installedRecord, openPackSettings, packButton, packCard, packIds, packScreenshot, watchToasts } from '../lib/packsPage.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickAfterWheel, clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-packs-settings-');

describe('the memory packs settings', () => {
  test('without a vault it only asks for the library folder', async () => {
    await withWorkspace({}, async ({ page }) => {
      await page.getByRole('button', { name: 'Get started' }).waitFor({ timeout: UI_LIMIT_MS });
      const section = await openPackSettings(page);
      await section.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(
        await section
          .locator('p')
          .allTextContents()
          .then((t) => t.join('|')),
        'Choose your library folder during setup first to install memory packs.',
      );
      assert.equal(await section.locator('[data-pack-id]').count(), 0);
    });
  });

  test('with the catalogue unreachable it lists the built-in packs, installs them and keeps the record', async () => {
    const vault = await makeFolder(scratch.dir, { 'Ideas.md': '# Ideas\n' });
    // A record an earlier version of the program kept under its older key, for another vault.
    const earlier = { byVault: { '/home/someone/OldVault': { personal: '1.0.0' } } };
    const storage = { 'quillstack.saveFolderRoot': vault, 'mirrowen.memoryPacksInstalled': JSON.stringify(earlier) };
    await withWorkspace({ storage, colorScheme: 'light' }, async ({ page }) => {
      const toasts = await watchToasts(page);
      const section = await openPackSettings(page);
      await packCard(section, 'personal').waitFor({ timeout: UI_LIMIT_MS });
      assert.deepEqual(await packIds(section), BUILT_IN_ORDER);
      assert.match(
        await section.textContent(),
        /Install a pack to add its notes to your library\. A pack with a guided chat also offers Start in chat — we open Chat with the guide attached/,
      );

      await clickAfterWheel(page.locator('.settings-content'), packButton(section, 'marketing', 'Install'));
      await toasts.waitFor('Marketing (legacy samples): added 3 files.');
      await packButton(section, 'marketing', 'Re-install').waitFor({ timeout: UI_LIMIT_MS });
      // A sample pack has no guided chat.
      assert.equal(await packCard(section, 'marketing').getByRole('button', { name: 'Start in chat' }).count(), 0);
      assert.deepEqual(await installedRecord(page), { byVault: { ...earlier.byVault, [vault]: { marketing: '1.0.0' } } });
      assert.equal(await page.evaluate(() => localStorage.getItem('mirrowen.memoryPacksInstalled')), null, 'the older key was moved');

      await clickAfterWheel(page.locator('.settings-content'), packButton(section, 'brand-kit', 'Install'));
      await toasts.waitFor('Brand kit: added 15 files.');
      assert.deepEqual(await installedRecord(page), {
        byVault: { ...earlier.byVault, [vault]: { marketing: '1.0.0', 'brand-kit': '1.0.0' } },
      });
      assert.deepEqual((await readdir(path.join(vault, 'Quillstack-packs'))).sort(), ['brand-kit', 'marketing']);
      await packScreenshot(page, 'settings');

      // Nobody is signed in, so the start stops at the root's first question and Settings stays.
      await clickVisible(packButton(section, 'brand-kit', 'Start in chat'));
      await toasts.waitFor('Sign in to use AI chat (header → Sign in, or Settings → Account).');
      assert.equal(await section.isVisible(), true);
    });
  });
});
