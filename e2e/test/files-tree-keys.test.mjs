// The file tree from the keyboard through the loopback host: the menu key and Shift+F10 open the
// focused row's own menu with the focus in it (arrows, Enter, Escape), "Move to…" picks a folder
// with the keys, F2 renames and Delete deletes through the usual dialogs.
import assert from 'node:assert/strict';
import { mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS } from '../lib/filesWorkspace.mjs';
import { exists, menuItems, openNoteAt, row, statusShown, withOpsVault } from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');
const scratch = useScratch('qs-e2e-tree-keys-');
before(() => mkdir(OUTPUT, { recursive: true }));

const focused = (page) => page.evaluate(() => document.activeElement?.getAttribute('data-entry-path') ?? document.activeElement?.textContent ?? null);
const menu = (page) => page.getByRole('menu', { name: 'File actions' });

describe('the tree from the keyboard', () => {
  for (const key of ['Shift+F10', 'ContextMenu']) {
    test(`${key} opens the focused row's own menu; the arrows walk it, Escape gives the focus back`, async () => {
      await withOpsVault(scratch.dir, async ({ page }) => {
        await openNoteAt(page, 'projects/plan.md');
        assert.equal(await focused(page), 'projects/plan.md');
        await page.keyboard.press(key);
        await menu(page).waitFor({ timeout: UI_LIMIT_MS });
        assert.deepEqual(await menuItems(page), ['Rename…', 'Move to…', 'Delete…', 'Create sub-folder…']);
        assert.equal(await focused(page), 'Rename…');
        await page.keyboard.press('ArrowDown');
        assert.equal(await focused(page), 'Move to…');
        await page.keyboard.press('ArrowUp');
        await page.keyboard.press('ArrowUp');
        assert.equal(await focused(page), 'Create sub-folder…', 'the arrows wrap round');
        await page.screenshot({ path: path.join(OUTPUT, `tree-keys-menu-${key}.png`) });
        await page.keyboard.press('Escape');
        await menu(page).waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        assert.equal(await focused(page), 'projects/plan.md');
      });
    });
  }

  test('"Move to…" picks the folder with the arrow keys and Enter moves the note there', async () => {
    await withOpsVault(scratch.dir, async ({ page, vault }) => {
      await openNoteAt(page, 'projects/plan.md');
      await page.keyboard.press('Shift+F10');
      await menu(page).waitFor({ timeout: UI_LIMIT_MS });
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      const folders = page.getByRole('listbox', { name: 'Folder' });
      await folders.waitFor({ timeout: UI_LIMIT_MS });
      // The folder the note is in is no choice.
      assert.deepEqual(await folders.locator('option').allTextContents(), ['Vault root', 'archive']);
      await page.screenshot({ path: path.join(OUTPUT, 'tree-keys-move.png') });
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await statusShown(page, 'Moved to "archive/plan.md".');
      assert.ok(await exists(path.join(vault, 'archive', 'plan.md')));
      assert.deepEqual(await readdir(path.join(vault, 'projects')), []);
    });
  });

  test('F2 renames the focused row and Delete deletes it, each through its dialog', async () => {
    await withOpsVault(scratch.dir, async ({ page, vault }) => {
      await openNoteAt(page, 'projects/plan.md');
      await page.keyboard.press('F2');
      const name = page.getByRole('textbox', { name: 'Name' });
      await name.waitFor({ timeout: UI_LIMIT_MS });
      // The stem is selected, so typing keeps ".md".
      await page.keyboard.type('road');
      await page.keyboard.press('Enter');
      await statusShown(page, 'Renamed to "projects/road.md".');
      assert.ok(await exists(path.join(vault, 'projects', 'road.md')));

      await row(page, 'projects/road.md').focus();
      await page.keyboard.press('Delete');
      await page.getByText('Delete file "projects/road.md"? This cannot be undone.', { exact: true }).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(page.getByRole('button', { name: 'Delete', exact: true }));
      await statusShown(page, 'Deleted "projects/road.md".');
      assert.deepEqual(await readdir(path.join(vault, 'projects')), []);
    });
  });
});
