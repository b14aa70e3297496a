// Find in a note through the loopback host: Ctrl+F opens the editor's own find and replace in the
// source view (with the focus in the editor or elsewhere in the workspace, and with Caps Lock on),
// and a find bar over the rendered text in the preview; screenshots of both in both themes.
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, editor, openNote, until, untilSaved } from '../lib/filesWorkspace.mjs';
import { editorSelection, editorText } from '../lib/noteEditor.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');
const scratch = useScratch('qs-e2e-find-');
before(() => mkdir(OUTPUT, { recursive: true }));

const NOTE = '# Fruit\n\nAn apple a day.\n\nThe **app**le tree; one more Apple.\n';

const findField = (page) => page.getByRole('textbox', { name: 'Find in note' }).or(page.getByRole('searchbox', { name: 'Find in note' }));

describe('find in a note', () => {
  test('source view: Ctrl+F opens find and replace, from the editor and from outside it', async () => {
    const vault = await makeFolder(scratch.dir, { 'Fruit.md': NOTE });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await openNote(page, 'Fruit.md');
      await clickVisible(page.getByRole('button', { name: 'Source' }));
      // Focus on the viewer's title, outside the editor: the key still reaches the note's find.
      await clickVisible(page.locator('.qv-viewer-title'));
      await page.keyboard.press('Control+f');
      await findField(page).waitFor({ timeout: UI_LIMIT_MS });
      assert.ok(await findField(page).evaluate((el) => el === document.activeElement), 'the find field has the focus');
      await page.keyboard.type('apple');
      await page.locator('.cm-searchMatch').first().waitFor({ timeout: UI_LIMIT_MS });
      // The bold "app" of the source is no match there; it is one in the preview.
      assert.equal(await page.locator('.cm-searchMatch').count(), 2);
      await page.keyboard.press('Enter');
      // From the end of the note, where the caret was, the search wraps to the first match.
      assert.deepEqual(await editorSelection(page), [NOTE.indexOf('apple'), NOTE.indexOf('apple') + 5]);
      await page.keyboard.press('Escape');
      await page.locator('.cm-search').waitFor({ state: 'detached', timeout: UI_LIMIT_MS });

      // With the focus in the editor and Caps Lock on (an upper-case F with no Shift).
      await clickVisible(editor(page));
      await page.keyboard.press('Control+F');
      await findField(page).waitFor({ timeout: UI_LIMIT_MS });
      await findField(page).fill('apple');
      await page.getByRole('textbox', { name: 'Replace with' }).fill('pear');
      await clickVisible(page.getByRole('button', { name: 'Replace all' }));
      assert.equal(await editorText(page), NOTE.replaceAll(/apple/gi, 'pear'));
      // Saving with Caps Lock on: Ctrl with an upper-case S and no Shift.
      await page.keyboard.press('Control+S');
      await untilSaved(page);
      assert.equal(await readFile(path.join(vault, 'Fruit.md'), 'utf8'), NOTE.replaceAll(/apple/gi, 'pear'));
    });
  });

  test('preview: Ctrl+F finds in the rendered text and steps through the matches', async () => {
    const vault = await makeFolder(scratch.dir, { 'Fruit.md': NOTE });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await openNote(page, 'Fruit.md');
      await page.locator('.markdown-preview h1', { hasText: 'Fruit' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.press('Control+f');
      await findField(page).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.type('apple');
      const count = page.locator('.qv-find-count');
      // The bold "app" and "le" are one match in the rendered text.
      const marked = () => page.evaluate(() => [...(CSS.highlights.get('qv-find-match') ?? [])].map((r) => r.toString()));
      await until(async () => (await marked()).join() === 'apple,apple,Apple', 'three marked matches');
      await count.filter({ hasText: '1 of 3' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.press('Enter');
      await count.filter({ hasText: '2 of 3' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.press('Shift+Enter');
      await page.keyboard.press('Shift+Enter');
      await count.filter({ hasText: '3 of 3' }).waitFor({ timeout: UI_LIMIT_MS });
      const current = await page.evaluate(() => [...(CSS.highlights.get('qv-find-current') ?? [])].map((r) => r.toString()));
      assert.deepEqual(current, ['Apple']);
      await clickVisible(page.getByRole('button', { name: 'Next match' }));
      await count.filter({ hasText: '1 of 3' }).waitFor({ timeout: UI_LIMIT_MS });
      await findField(page).fill('pear');
      await count.filter({ hasText: 'No matches' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.press('Escape');
      await page.locator('.qv-find-bar').waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
      assert.deepEqual(await marked(), []);
    });
  });

  for (const colorScheme of ['dark', 'light']) {
    for (const [width, height] of [
      [800, 600],
      [1280, 800],
    ]) {
      test(`screenshots of find, ${colorScheme} at ${width}x${height}`, async () => {
        const vault = await makeFolder(scratch.dir, { 'Fruit.md': NOTE });
        await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault }, colorScheme, width, height }, async ({ page }) => {
          await openNote(page, 'Fruit.md');
          await page.keyboard.press('Control+f');
          await findField(page).fill('apple');
          await page.locator('.qv-find-count', { hasText: '1 of 3' }).waitFor({ timeout: UI_LIMIT_MS });
          await page.screenshot({ path: path.join(OUTPUT, `find-preview-${colorScheme}-${width}.png`) });
          await page.keyboard.press('Escape');
          await clickVisible(page.getByRole('button', { name: 'Source' }));
          await clickVisible(editor(page));
          await page.keyboard.press('Control+f');
          await findField(page).pressSequentially('apple');
          await page.locator('.cm-searchMatch').first().waitFor({ timeout: UI_LIMIT_MS });
          await page.screenshot({ path: path.join(OUTPUT, `find-source-${colorScheme}-${width}.png`) });
        });
      });
    }
  }
});
