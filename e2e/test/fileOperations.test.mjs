// The tree's context menu, its dialogs and drag-move with the mouse in the Files workspace, through
// the loopback host, on a vault each case writes.
import assert from 'node:assert/strict';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { editor } from '../lib/filesWorkspace.mjs';
import { dialogTitle, errorShown, exists, expandFolder, menuItems, openNoteAt, row, statusShown, viewerShows, withOpsVault } from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-ops-');

/** The Files workspace on a fresh vault with the folders "projects" (holding plan.md) and "archive". */
const onOpsVault = (use) => withOpsVault(scratch.dir, use);

/** Types at the end of the open note's source. */
async function typeAtEnd(page, text) {
  await clickVisible(page.getByRole('button', { name: 'Source' }));
  await editor(page).press('Control+End');
  await editor(page).pressSequentially(text);
}

describe('the context menu', () => {
  test('the background offers only a new sub-folder; an empty name stays; the folder lands at the root', async () => {
    await onOpsVault(async ({ page, vault }) => {
      const treeArea = page.locator('.qv-tree-area');
      const area = await treeArea.boundingBox();
      await clickVisible(treeArea, { button: 'right', position: { x: area.width / 2, y: area.height - 10 } });
      assert.deepEqual(await menuItems(page), ['Create sub-folder…']);
      await clickVisible(page.getByRole('menuitem', { name: 'Create sub-folder…' }));
      const name = page.getByLabel('Name', { exact: true });
      assert.equal(await name.inputValue(), 'New folder');
      await name.fill('   ');
      await clickVisible(page.getByRole('button', { name: 'Create folder' }));
      await errorShown(page, 'Folder name is empty.');
      assert.equal(await dialogTitle(page, 'new-folder-title').count(), 1);
      await name.fill('Ideas');
      await clickVisible(page.getByRole('button', { name: 'Create folder' }));
      await row(page, 'Ideas').waitFor();
      assert.equal(await dialogTitle(page, 'new-folder-title').count(), 0);
      assert.ok(await exists(path.join(vault, 'Ideas')));
    });
  });

  test('delete: a folder with a note is refused with only OK; an empty folder is deleted after the question', async () => {
    await onOpsVault(async ({ page, vault }) => {
      await clickVisible(row(page, 'projects'), { button: 'right' });
      assert.deepEqual(await menuItems(page), ['Rename…', 'Move to…', 'Delete…', 'Create sub-folder…']);
      await clickVisible(page.getByRole('menuitem', { name: 'Delete…' }));
      assert.equal(await dialogTitle(page, 'delete-title').textContent(), 'Cannot delete folder');
      assert.deepEqual(await page.locator('.qv-form-dialog-footer button').allTextContents(), ['OK']);
      await clickVisible(page.getByRole('button', { name: 'OK' }));
      assert.ok(await exists(path.join(vault, 'projects', 'plan.md')));
      await clickVisible(row(page, 'archive'), { button: 'right' });
      await clickVisible(page.getByRole('menuitem', { name: 'Delete…' }));
      assert.equal(await page.locator('.qv-form-dialog-body').textContent(), 'Delete empty folder "archive"?');
      await clickVisible(page.getByRole('button', { name: 'Delete' }));
      await statusShown(page, 'Deleted folder "archive".');
      await row(page, 'archive').waitFor({ state: 'detached' });
      assert.equal(await exists(path.join(vault, 'archive')), false);
      assert.ok(await exists(path.join(vault, 'projects', 'plan.md')));
    });
  });

  test("renaming the open note's folder, then saving, leaves no old folder and no second copy", async () => {
    await onOpsVault(async ({ page, vault }) => {
      await openNoteAt(page, 'projects/plan.md');
      await typeAtEnd(page, 'Edited before the rename.');
      await clickVisible(row(page, 'projects'), { button: 'right' });
      await clickVisible(page.getByRole('menuitem', { name: 'Rename…' }));
      await page.getByLabel('Name', { exact: true }).fill('work');
      await clickVisible(page.getByRole('button', { name: 'Rename', exact: true }));
      await statusShown(page, 'Renamed to "work".');
      await viewerShows(page, 'work/plan.md');
      await row(page, 'work/plan.md').waitFor();
      await clickVisible(page.getByRole('button', { name: 'Save', exact: true }));
      await statusShown(page, 'Saved.');
      assert.equal(await exists(path.join(vault, 'projects')), false);
      assert.deepEqual(await readdir(path.join(vault, 'work')), ['plan.md']);
      assert.equal(await readFile(path.join(vault, 'work', 'plan.md'), 'utf8'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\nEdited before the rename.');
    });
  });

  test('renaming the open note offers its title; "Update title" with a very long unsaved edit asks first', async () => {
    await onOpsVault(async ({ page, vault }) => {
      await openNoteAt(page, 'projects/plan.md');
      await clickVisible(page.getByRole('button', { name: 'Source' }));
      await editor(page).fill('x'.repeat(100_001));
      await clickVisible(row(page, 'projects/plan.md'), { button: 'right' });
      await clickVisible(page.getByRole('menuitem', { name: 'Rename…' }));
      await page.getByLabel('Name', { exact: true }).fill('road-map.md');
      await clickVisible(page.getByRole('button', { name: 'Rename', exact: true }));
      const offer = page.getByRole('region', { name: 'File name change' });
      await offer.waitFor();
      assert.match(await offer.textContent(), /Suggested title: road map/);
      await viewerShows(page, 'projects/road-map.md');
      await clickVisible(page.getByRole('button', { name: 'Update title' }));
      assert.equal(await dialogTitle(page, 'vault-intake-notice-title').textContent(), 'Large note');
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      assert.equal(await readFile(path.join(vault, 'projects', 'road-map.md'), 'utf8'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n');
      await clickVisible(page.getByRole('button', { name: 'Not now' }));
      assert.equal(await offer.count(), 0);
      assert.equal(await exists(path.join(vault, 'projects', 'plan.md')), false);
    });
  });
});

describe('drag-move with the mouse', () => {
  test('5 pixels opens the note; 6 pixels moves it into the folder under the pointer', async () => {
    await onOpsVault(async ({ page, vault }) => {
      await expandFolder(page, 'projects');
      const box = await row(page, 'projects/plan.md').boundingBox();
      const [x, y] = [box.x + 20, box.y + box.height / 2];
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x + 5, y);
      await page.mouse.up();
      await viewerShows(page, 'projects/plan.md');
      assert.ok(await exists(path.join(vault, 'projects', 'plan.md')), 'a short wiggle moves nothing');

      // An open note joins the recent files above the tree, so the rows are found again.
      const from = await row(page, 'projects/plan.md').boundingBox();
      const [fx, fy] = [from.x + 20, from.y + from.height / 2];
      const target = await row(page, 'archive').boundingBox();
      await page.mouse.move(fx, fy);
      await page.mouse.down();
      await page.mouse.move(fx, fy + 6);
      await page.mouse.move(target.x + 20, target.y + target.height / 2, { steps: 4 });
      // The folder under the pointer wears the drop ring and the dragged row its own look.
      await page.locator('.qv-tree-row-drop[data-entry-path="archive"]').waitFor();
      await page.locator('.qv-tree-row-dragging[data-entry-path="projects/plan.md"]').waitFor();
      assert.equal(await page.locator('.qv-tree-row-drop').count(), 1);
      await page.mouse.up();
      await statusShown(page, 'Moved to "archive/plan.md".');
      await viewerShows(page, 'archive/plan.md');
      await row(page, 'archive/plan.md').waitFor();
      assert.ok(await exists(path.join(vault, 'archive', 'plan.md')));
      assert.deepEqual(await readdir(path.join(vault, 'projects')), []);
      assert.equal(await page.locator('.qv-tree-row-drop').count(), 0, 'the drop ring goes with the drag');
      assert.equal(await page.locator('.qv-message-error').count(), 0);
    });
  });
});
