// A new vault offers the memory packs: an empty folder chosen on the first-run screen opens
// "Boost your AI memory", and downloading Brand kit alone installs it and opens a prepared chat
// whose composer holds the kit's first message, unsent, with the kit's notes attached.
import assert from 'node:assert/strict';
import { mkdtemp, readdir } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, composer, useChatStandIns, withChat } from '../lib/chatPage.mjs';
import { until } from '../lib/filesWorkspace.mjs';
import { BUILT_IN_ORDER, contextPaths, installedRecord, packIds, packScreenshot, watchToasts } from '../lib/packsPage.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();
const scratch = useScratch('qs-e2e-packs-first-');

const BRAND = 'Quillstack-packs/brand-kit';

describe('the first run offers the memory packs', () => {
  test('an empty folder, Brand kit ticked and installed, opens its guided chat', async () => {
    const folder = await mkdtemp(path.join(scratch.dir, 'empty-'));
    await withChat({}, async ({ page, host }) => {
      await clickVisible(page.getByRole('button', { name: 'Files workspace — browse and edit vault notes' }));
      await clickVisible(page.getByText('More options'));
      await host.dialogs([folder]);
      await clickVisible(page.getByRole('button', { name: 'Choose a different empty folder…' }));

      const dialog = page.getByRole('dialog', { name: 'Boost your AI memory' });
      await dialog.waitFor({ timeout: UI_LIMIT_MS });
      await dialog.getByRole('checkbox', { name: 'Select Brand kit' }).waitFor({ timeout: UI_LIMIT_MS });
      // The gateway stand-in serves no catalogue here, so the built-in manifest is listed.
      assert.deepEqual(await packIds(dialog), BUILT_IN_ORDER);
      const download = dialog.getByRole('button', { name: /^Install selected/ });
      // The kit the dialog recommends starts ticked.
      assert.equal(await dialog.getByRole('checkbox', { name: 'Select Brand kit' }).isChecked(), true);
      assert.equal(await download.textContent(), 'Install selected (1)');
      // A card is the label of its box: a click on its title ticks it, and a second one unticks it.
      const writing = dialog.locator('[data-pack-id="writing-kit"] strong');
      await clickVisible(writing);
      assert.equal(await download.textContent(), 'Install selected (2)');
      await clickVisible(writing);

      const toasts = await watchToasts(page);
      assert.equal(await download.textContent(), 'Install selected (1)');
      await packScreenshot(page, 'onboarding');
      await clickVisible(download);

      await toasts.waitFor('Your guide is attached — press Send when you are ready.');
      await dialog.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
      assert.deepEqual(await toasts.texts(), ['Memory packs installed (15 new files).', 'Your guide is attached — press Send when you are ready.']);

      const installed = (await readdir(path.join(folder, BRAND))).sort();
      assert.equal(installed.length, 15);
      assert.ok(installed.includes('brand-kit-coach.md'));
      assert.deepEqual(await installedRecord(page), { byVault: { [folder]: { 'brand-kit': '1.0.0' } } });

      // The chat holds the kit's first message, unsent, and the coach, the three references and
      // the first four outputs (the cap of 8 cuts the brand card), listed by path.
      const starter =
        "I'd like help with my brand. Please ask what I need today — brand brief, voice, archetypes, visual look, or a brand card with fonts and colors.";
      await until(async () => (await composer(page).inputValue()) === starter, 'the starter message in the composer');
      assert.deepEqual(await contextPaths(page), [
        `${BRAND}/brand-kit-coach.md`,
        `${BRAND}/output-archetype-profile.md`,
        `${BRAND}/output-brand-brief.md`,
        `${BRAND}/output-visual-identity-brief.md`,
        `${BRAND}/output-voice-and-tone-guide.md`,
        `${BRAND}/reference-brand-voice-principles.md`,
        `${BRAND}/reference-fontology-and-color-psychology.md`,
        `${BRAND}/reference-the-12-brand-archetypes.md`,
      ]);
      assert.equal(stands.gateway.requestsTo('/v1/chat').length, 0, 'nothing was sent');
    });
  });
});
