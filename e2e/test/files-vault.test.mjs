// The vault state through the loopback host: the saved folder restored under an earlier key or
// forgotten when it is gone, and the bulk Markdown import with dialog answers given during the run.
import assert from 'node:assert/strict';
import { mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { sqliteRows, sqliteRun } from '../lib/sqlite.mjs';
import { clickAfterWheel, clickVisible } from '../lib/visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');

const scratch = useScratch('qs-e2e-files-');

before(() => mkdir(OUTPUT, { recursive: true }));

describe('vault state', () => {
  test('a root saved under an earlier key is restored and moved over', async () => {
    const vault = await makeFolder(scratch.dir, { 'Alpha.md': '# Alpha\n' });
    await withWorkspace({ storage: { 'quorVale.vaultRoot': vault } }, async ({ page }) => {
      await treeRow(page, 'Alpha.md').waitFor({ timeout: UI_LIMIT_MS });
      const stored = await page.evaluate(() => [localStorage.getItem('quillstack.saveFolderRoot'), localStorage.getItem('quorVale.vaultRoot')]);
      assert.deepEqual(stored, [vault, null]);
    });
  });

  test('a deleted vault gives the first-run screen with the default path and no error line', async () => {
    const gone = path.join(scratch.dir, 'deleted-vault');
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': gone } }, async ({ page, host }) => {
      await page.getByRole('button', { name: 'Get started' }).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(page.getByText('More options'));
      assert.equal(await page.locator('.qv-first-run-path').textContent(), path.join(host.home, 'Documents', 'QuillstackVault'));
      assert.equal(await page.locator('.qv-first-run [role="alert"]').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('quillstack.saveFolderRoot')), '');
    });
  });
});

describe('an indexed vault opened again', () => {
  test('"Use a folder that already has your files…" keeps every stored vector', async () => {
    const notes = { 'Alpha.md': '# Alpha\n', 'notes/Beta.md': '---\ntitle: Beta\n---\nB' };
    const vault = await makeFolder(scratch.dir, notes);
    const index = path.join(vault, '.corvan', 'index.sqlite');
    // A first window lists the vault, which indexes it; its vectors are stored as after a catch-up.
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await treeRow(page, 'Alpha.md').waitFor({ timeout: UI_LIMIT_MS });
    });
    await sqliteRun(index, "UPDATE documents SET embedding = '[0.5]'");
    // Another window (another host, a reinstall) opens the same folder from the first-run screen.
    await withWorkspace({}, async ({ page, host }) => {
      await clickVisible(page.getByText('More options'), { timeout: UI_LIMIT_MS });
      await host.dialogs([vault]);
      await clickVisible(page.getByRole('button', { name: 'Use a folder that already has your files…' }));
      await treeRow(page, 'Alpha.md').waitFor({ timeout: UI_LIMIT_MS });
    });
    const rows = await sqliteRows(index, 'SELECT id, embedding FROM documents ORDER BY id');
    assert.deepEqual(rows, [
      { id: 'Alpha.md', embedding: '[0.5]' },
      { id: 'notes/Beta.md', embedding: '[0.5]' },
    ]);
  });
});

describe('bulk import', () => {
  async function openFileSettings(page) {
    await clickVisible(page.getByRole('button', { name: 'Open settings' }));
    await clickAfterWheel(page.locator('.settings-content'), page.getByText('Advanced settings'));
    await clickVisible(page.getByRole('button', { name: /File Settings/ }));
  }

  test('dialog answers given during the run copy only the top-level .md files', async () => {
    const vault = await makeFolder(scratch.dir, { 'Existing.md': 'x' });
    const source = await makeFolder(scratch.dir, { 'a.md': 'A', 'b.MD': 'B', 'c.txt': 'C', 'e.pdf': '%PDF-1.4', 'sub/d.md': 'D' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await treeRow(page, 'Existing.md').waitFor({ timeout: UI_LIMIT_MS });
      await openFileSettings(page);
      await host.dialogs([source, { dialog: 'message', button: 'Import' }]);
      await clickVisible(page.getByRole('button', { name: 'Import Markdown from folder…' }));
      await page.getByText('Imported 2 Markdown files from disk.').waitFor({ timeout: UI_LIMIT_MS });
      const names = (await readdir(vault)).filter((n) => !n.startsWith('.')).sort();
      assert.deepEqual(names, ['Existing.md', 'a.md', 'b.MD']);
      const question = (await state()).dialogsAsked.find((d) => d.dialog === 'message').shown;
      assert.equal(question.title, 'Bulk Markdown import');
      assert.deepEqual(question.buttons, ['Import', 'Cancel']);
      assert.match(question.message, /^Import 2 Markdown files from the top level/);
    });
  });

  test("a failed import's text reaches the toast", async () => {
    const vault = await makeFolder(scratch.dir, { 'Existing.md': 'x' });
    const source = await makeFolder(scratch.dir, { 'big.md': 'x'.repeat(2 * 1024 * 1024 + 1) });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host }) => {
      await treeRow(page, 'Existing.md').waitFor({ timeout: UI_LIMIT_MS });
      await openFileSettings(page);
      await host.dialogs([source, { dialog: 'message', button: 'Import' }]);
      await clickVisible(page.getByRole('button', { name: 'Import Markdown from folder…' }));
      await page.locator('.app-toast', { hasText: 'is larger than the 2 MB import limit.' }).waitFor({ timeout: UI_LIMIT_MS });
    });
  });
});
