// The save-to-vault job when things go otherwise: Cancel during a held summary leaves the vault,
// its catalogue and the chat as they were even when the summary arrives later; a failed summary
// gives the short draft; a proposed category that is no safe folder name is refused by the back
// end, and the review shows why; a chat that can no longer be read fails the job in the banner.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { activeSessionId, eventually, screenshot, useChatStandIns } from '../lib/chatPage.mjs';
import {
  banner,
  categoryOf,
  chatDb,
  exchange,
  exportPathOf,
  pageInvoke,
  prefsOf,
  railEntry,
  recordToasts,
  saveAfterExchange,
  saveButton,
  saveDialog,
  SUMMARY,
  toast,
  unlockSilentSave,
  vaultFiles,
  withVaultChat,
} from '../lib/vaultSavePage.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns();
const FOLDER_NAME_REFUSAL = 'Use a single folder name without slashes.';
const PREFILL_NOTICE = "We couldn't determine the best category and tags—please choose them yourself.";

describe('save-to-vault jobs that do not end in a plain save', () => {
  test('Cancel during a held summary: the summary that still arrives changes nothing', async () => {
    await withVaultChat(async (chat, vault) => {
      const { page } = chat;
      // Silent saving is unlocked, so a run that went on after the cancel would write the note.
      await unlockSilentSave(page, vault);
      const before = await pageInvoke(page, 'list_vault_taxonomy', { vaultRoot: vault });
      await exchange(stands.gateway, page, 'Outline the heron survey', 'Count at dawn.');
      const id = await activeSessionId(page);
      stands.gateway.queue(SUMMARY, {
        hold: 'summary',
        status: 200,
        body: { markdown: '# Heron survey\n\nCount at dawn.', classification: { categoryLabel: 'Fieldwork', isNewCategory: true, tags: ['herons'] } },
      });
      await clickVisible(saveButton(page));
      await stands.gateway.reached('summary');
      await clickVisible(banner(page).getByRole('button', { name: 'Cancel' }));
      await toast(page).getByText('Vault save cancelled.').waitFor();
      assert.equal(await banner(page).count(), 0);
      stands.gateway.release('summary');
      await new Promise((r) => setTimeout(r, 1500));
      assert.equal(await banner(page).count(), 0, 'no review after the cancel');
      assert.equal(await toast(page).textContent(), 'Vault save cancelled.', 'no later toast of that job');
      assert.deepEqual(await vaultFiles(vault), []);
      assert.deepEqual(await pageInvoke(page, 'list_vault_taxonomy', { vaultRoot: vault }), before, 'the catalogue is unchanged');
      assert.equal(await categoryOf(page, vault, 'Fieldwork'), null);
      assert.equal(await exportPathOf(chat.home, id), '');
      assert.equal(await activeSessionId(page), id, 'the chat stays open');
      assert.equal(await saveButton(page).isDisabled(), false, 'a new save can start');
    });
  });

  for (const [what, reply] of [
    ['a refused summary', { status: 502, body: { message: 'upstream down' } }],
    ['a summary answered with a web page', { status: 200, headers: { 'Content-Type': 'text/html' }, body: '<!doctype html><html><body>Sign in</body></html>' }],
  ]) {
    test(`${what} says so, and opens the short draft with the first user line, and the notice`, async () => {
      await withVaultChat(async (chat) => {
        const { page } = chat;
        const question = `Plan   the\n\nquarterly ${'review '.repeat(30)}`;
        await exchange(stands.gateway, page, question, 'Sure.');
        stands.gateway.queue(SUMMARY, reply);
        const toastsSeen = await recordToasts(page);
        await clickVisible(saveButton(page));
        await banner(page).getByText('The summary failed').waitFor();
        assert.equal(await banner(page).getAttribute('role'), 'alert');
        assert.match(await banner(page).textContent(), /^The summary failed; a short draft was prepared — review it before saving\./);
        assert.equal(await banner(page).getByText('Chat summary ready').count(), 0);
        for (const theme of ['first', 'second']) {
          if (theme === 'second') await clickVisible(page.locator('button.theme-toggle'));
          for (const size of [
            { width: 800, height: 600 },
            { width: 1280, height: 800 },
          ]) {
            await page.setViewportSize(size);
            await screenshot(page, `summary-failed-${reply.status}-${theme}-theme-${size.width}`);
          }
        }
        const seen = await toastsSeen();
        assert.ok(!seen.some((t) => t.startsWith('Chat summary ready')), JSON.stringify(seen));
        await clickVisible(banner(page).getByRole('button', { name: 'Review & save' }));
        const dialog = saveDialog(page);
        await dialog.waitFor();
        const line = question.replace(/\s+/g, ' ').trim();
        assert.ok(line.length > 160);
        assert.equal(
          await dialog.getByLabel('Markdown body').inputValue(),
          `# Notes from chat\n\n_Automatic summarization failed or was skipped — replace this with a short standalone note._\n\n- Thread touched on:\n  ${line.slice(0, 159)}…\n`,
        );
        await dialog.getByText(PREFILL_NOTICE).waitFor();
        assert.equal(await dialog.getByLabel('Title').inputValue(), 'Notes from chat');
        assert.equal(await dialog.getByLabel(/^Category/).inputValue(), '');
      });
    });
  }

  test('a proposed category that is no folder name is refused: the silent save and the review say why', async () => {
    await withVaultChat(async (chat, vault) => {
      const { page } = chat;
      await unlockSilentSave(page, vault);
      const id = await saveAfterExchange(stands.gateway, page, {
        question: 'Where do the drafts go?',
        answer: 'Somewhere safe.',
        summary: { markdown: '# Escape plan\n\nText.', classification: { categoryLabel: '../outside', isNewCategory: true, tags: ['x'] } },
      });
      // The silent save was refused; its summary waits for the review with the refusal as notice.
      await banner(page).getByText('Chat summary ready').waitFor();
      await clickVisible(banner(page).getByRole('button', { name: 'Review & save' }));
      const dialog = saveDialog(page);
      await dialog.getByText(FOLDER_NAME_REFUSAL).waitFor();
      assert.equal(await dialog.getByLabel(/^Category/).inputValue(), '../outside');
      await clickVisible(dialog.getByRole('button', { name: 'Save file' }));
      await dialog.getByRole('alert').getByText(FOLDER_NAME_REFUSAL).waitFor();
      await clickVisible(dialog.getByRole('button', { name: 'Cancel' }));
      assert.deepEqual(await vaultFiles(vault), []);
      assert.equal(await exportPathOf(chat.home, id), '');

      // Without silent saving the same refusal reaches the review dialog.
      await pageInvoke(page, 'set_vault_automation_prefs', { vaultRoot: vault, patchJson: JSON.stringify({ silentVaultSaveEnabled: false }) });
      stands.gateway.queue(SUMMARY, {
        status: 200,
        body: { markdown: '# Nested plan\n\nText.', classification: { categoryLabel: 'a/b', isNewCategory: true, tags: [] } },
      });
      await clickVisible(saveButton(page));
      await clickVisible(banner(page).getByRole('button', { name: 'Review & save' }));
      await dialog.waitFor();
      assert.equal(await dialog.getByLabel(/^Category/).inputValue(), 'a/b');
      await clickVisible(dialog.getByRole('button', { name: 'Save file' }));
      await dialog.getByRole('alert').getByText(FOLDER_NAME_REFUSAL).waitFor();
      assert.deepEqual(await vaultFiles(vault), []);
      assert.equal((await prefsOf(page, vault)).manualClassifiedSaveCount, 20);
    });
  });

  test('"Save to vault first…" on a chat that can no longer be read fails the job in the banner', async () => {
    await withVaultChat(async (chat) => {
      const { page } = chat;
      await exchange(stands.gateway, page, 'Keep this one', 'Kept.');
      const first = await activeSessionId(page);
      await clickVisible(page.getByRole('button', { name: 'New chat', exact: true }));
      await eventually(async () => assert.notEqual(await activeSessionId(page), first), 'new chat active');
      await clickVisible(railEntry(page, first).getByRole('button', { name: /^Close / }));
      const question = page.getByRole('dialog', { name: 'Close this chat?' });
      await question.waitFor();
      // The chat's row disappears behind the page's back, so the job's read of it fails.
      await chatDb(
        chat.home,
        `DELETE FROM chat_message WHERE session_id = '${first}'; DELETE FROM chat_session_context_path WHERE session_id = '${first}'; DELETE FROM chat_session WHERE id = '${first}';`,
      );
      await clickVisible(question.getByRole('button', { name: 'Save to vault first…' }));
      const failed = banner(page);
      await failed.getByText(/^Vault save failed: .+/).waitFor();
      assert.equal(await failed.getAttribute('role'), 'alert');
      assert.equal(stands.gateway.requestsTo(SUMMARY).length, 0);
      await screenshot(page, 'vault-save-failed');
      await clickVisible(failed.getByRole('button', { name: 'Dismiss' }));
      assert.equal(await banner(page).count(), 0);
    });
  });
});
