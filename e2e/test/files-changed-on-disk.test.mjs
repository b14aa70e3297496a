// The open note replaced on disk by another program, as an editor saving beside it or `git
// checkout` does (a new file renamed over the note), in the browser tab: a note without edits
// shows the new text, and edits are never written over the other program's text unasked.
import assert from 'node:assert/strict';
import { readFile, readdir, rename, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, editor, makeFolder, openNote, until, withWorkspace } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-changed-on-disk-');

async function renameOver(file, text) {
  const temporary = `${file}.tmp-${process.pid}`;
  await writeFile(temporary, text);
  await rename(temporary, file);
}

const statusLine = (page) => page.locator('.qv-message-status');
const askedMessages = async (state) => (await state()).dialogsAsked.filter((d) => d.dialog === 'message');

describe('a note changed on disk while it is open', () => {
  test('without edits it is read again in place, with a status line saying so', async () => {
    const vault = await makeFolder(scratch.dir, { 'Plan.md': '# Plan\n\nfirst draft\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, state }) => {
      await openNote(page, 'Plan.md');
      await clickVisible(page.getByRole('button', { name: 'Source', exact: true }));
      await editor(page).getByText('first draft').waitFor({ timeout: UI_LIMIT_MS });
      await renameOver(path.join(vault, 'Plan.md'), '# Plan\n\nsecond draft, from git\n');
      await editor(page).getByText('second draft, from git').waitFor({ timeout: UI_LIMIT_MS });
      await statusLine(page).getByText('This note was changed on disk; it now shows the version on disk.').waitFor({ timeout: UI_LIMIT_MS });
      assert.deepEqual(await askedMessages(state), [], 'nothing to ask about a note without edits');
    });
  });

  test('with edits, a rename-over between opening and saving is asked about; "Save mine as a new note" keeps both', async () => {
    const vault = await makeFolder(scratch.dir, { 'Plan.md': '# Plan\n\nfirst draft\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await openNote(page, 'Plan.md');
      await clickVisible(page.getByRole('button', { name: 'Source', exact: true }));
      await editor(page).getByText('first draft').waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(editor(page).getByText('first draft'));
      await page.keyboard.press('End');
      await page.keyboard.type(' and my words');
      await host.dialogs([{ dialog: 'message', button: 'Save mine as a new note' }]);
      await renameOver(path.join(vault, 'Plan.md'), '# Plan\n\ntheir version\n');
      // Saved at once, the back end refuses; saved after the watch saw it, the page asks first.
      await page.keyboard.press('Control+s');
      await statusLine(page).getByText('Saved your text as "Plan (my version).md"; "Plan.md" keeps the version on disk.').waitFor({ timeout: UI_LIMIT_MS });
      const asked = await askedMessages(state);
      assert.equal(asked.length, 1, 'one question');
      assert.equal(asked[0].shown.title, 'Note changed on disk');
      assert.deepEqual(asked[0].shown.buttons, ['Keep mine and overwrite', 'Load the version on disk', 'Save mine as a new note', 'Cancel']);
      assert.equal(await readFile(path.join(vault, 'Plan.md'), 'utf8'), '# Plan\n\ntheir version\n');
      assert.equal(await readFile(path.join(vault, 'Plan (my version).md'), 'utf8'), '# Plan\n\nfirst draft and my words\n');
      await page.locator('.qv-viewer-title', { hasText: 'Plan (my version).md' }).waitFor({ timeout: UI_LIMIT_MS });
      await until(async () => (await readdir(vault)).filter((n) => n.endsWith('.md')).length === 2, 'no other note');
    });
  });
});
