// The tree's context menu, its dialogs and drag-move in the loopback host's page: the real
// operations hook in a small workspace over a vault the test writes (e2e/lib/opsPage.mjs).
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  dialogTitle, drop, errorLine, exists, formField, menuItems, openNote, ops, physicalCentre, row, untilText, useOpsPage,
} from '../lib/opsPage.mjs';

useOpsPage();

describe('the context menu', () => {
  test('the background offers only a new sub-folder; an empty name stays; the folder lands at the root', async () => {
    await ops.page.locator('.ops-tree').click({ button: 'right', position: { x: 100, y: 300 } });
    assert.deepEqual(await menuItems(), ['Create sub-folder…']);
    await ops.page.getByRole('menuitem', { name: 'Create sub-folder…' }).click();
    const name = ops.page.getByLabel('Name', { exact: true });
    assert.equal(await name.inputValue(), 'New folder');
    await name.fill('   ');
    await ops.page.getByRole('button', { name: 'Create folder' }).click();
    assert.equal(await errorLine(), 'Folder name is empty.');
    assert.equal(await dialogTitle('new-folder-title').count(), 1);
    await name.fill('Ideas');
    await ops.page.getByRole('button', { name: 'Create folder' }).click();
    await row('Ideas').waitFor();
    assert.ok(await exists(path.join(ops.vault, 'Ideas')));
  });

  test('delete: a folder with a note is refused with only OK; an empty folder is deleted after the question', async () => {
    await row('projects').click({ button: 'right' });
    assert.deepEqual(await menuItems(), ['Rename…', 'Delete…', 'Create sub-folder…']);
    await ops.page.getByRole('menuitem', { name: 'Delete…' }).click();
    assert.equal(await dialogTitle('delete-title').textContent(), 'Cannot delete folder');
    assert.deepEqual(await ops.page.locator('.qv-form-dialog-footer button').allTextContents(), ['OK']);
    await ops.page.getByRole('button', { name: 'OK' }).click();
    await row('archive').click({ button: 'right' });
    await ops.page.getByRole('menuitem', { name: 'Delete…' }).click();
    assert.equal(await ops.page.locator('.qv-form-dialog-body').textContent(), 'Delete empty folder "archive"?');
    await ops.page.getByRole('button', { name: 'Delete' }).click();
    await untilText('.ops-status', 'Deleted folder "archive".');
    assert.equal(await exists(path.join(ops.vault, 'archive')), false);
  });

  test('renaming the open note\'s folder, then saving, leaves no old folder and no second copy', async () => {
    await openNote('projects/plan.md');
    await ops.page.getByLabel('Note text').fill('---\ntitle: Plan\n---\n\n# Plan\n\nEdited before the rename.\n');
    await row('projects').click({ button: 'right' });
    await ops.page.getByRole('menuitem', { name: 'Rename…' }).click();
    await ops.page.getByLabel('Name', { exact: true }).fill('work');
    await ops.page.getByRole('button', { name: 'Rename' }).click();
    await untilText('.ops-status', 'Renamed to "work".');
    assert.equal(await ops.page.locator('.ops-open-path').textContent(), 'work/plan.md');
    await ops.page.getByRole('button', { name: 'Save note' }).click();
    await untilText('.ops-status', 'Saved.');
    assert.equal(await exists(path.join(ops.vault, 'projects')), false);
    assert.match(await readFile(path.join(ops.vault, 'work', 'plan.md'), 'utf8'), /Edited before the rename\./);
  });

  test('renaming the open note offers its title; "Update title" with a very long unsaved edit asks first', async () => {
    await openNote('projects/plan.md');
    const long = `---\ntitle: Plan\n---\n\n${'x'.repeat(100_001)}`;
    await ops.page.getByLabel('Note text').fill(long);
    await row('projects/plan.md').click({ button: 'right' });
    await ops.page.getByRole('menuitem', { name: 'Rename…' }).click();
    await ops.page.getByLabel('Name', { exact: true }).fill('road-map.md');
    await ops.page.getByRole('button', { name: 'Rename' }).click();
    const offer = ops.page.getByRole('region', { name: 'File name change' });
    await offer.waitFor();
    assert.match(await offer.textContent(), /Suggested title: road map/);
    await ops.page.getByRole('button', { name: 'Update title' }).click();
    assert.equal(await dialogTitle('vault-intake-notice-title').textContent(), 'Large note');
    await ops.page.getByRole('button', { name: 'Cancel' }).click();
    assert.match(await readFile(path.join(ops.vault, 'projects', 'road-map.md'), 'utf8'), /^---\ntitle: Plan\n/);
    await ops.page.getByRole('button', { name: 'Not now' }).click();
    assert.equal(await offer.count(), 0);
  });
});

describe('drag-move with the mouse', () => {
  test('5 pixels opens the note; 6 pixels moves it into the folder under the pointer', async () => {
    const box = await row('projects/plan.md').boundingBox();
    const [x, y] = [box.x + 20, box.y + box.height / 2];
    await ops.page.mouse.move(x, y);
    await ops.page.mouse.down();
    await ops.page.mouse.move(x + 5, y);
    await ops.page.mouse.up();
    await ops.page.locator('.ops-open-path', { hasText: 'projects/plan.md' }).waitFor();
    const target = await row('archive').boundingBox();
    await ops.page.mouse.move(x, y);
    await ops.page.mouse.down();
    await ops.page.mouse.move(x, y + 6);
    await ops.page.mouse.move(target.x + 20, target.y + target.height / 2, { steps: 4 });
    assert.equal(await row('archive').getAttribute('class'), ' qv-tree-drop-target');
    await ops.page.mouse.up();
    await untilText('.ops-status', 'Moved to "archive/plan.md".');
    assert.ok(await exists(path.join(ops.vault, 'archive', 'plan.md')));
    assert.equal(await ops.page.locator('.ops-open-path').textContent(), 'archive/plan.md');
  });
});

