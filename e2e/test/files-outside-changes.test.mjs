// Notes that arrive in the vault behind the program's back (as a sync tool, git or a file manager
// would put them) are found by keyword search once the Files sidebar is refreshed.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { indexRows } from '../lib/vaultFiles.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-outside-');

describe('notes changed outside the program', () => {
  test('notes copied into the vault are found by keyword search after Refresh', async () => {
    const vault = await makeFolder(scratch.dir, { 'Start.md': '# Start\n\nNothing about birds here.' });
    const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.searchMatchBadges': '1' };
    await withWorkspace({ storage }, async ({ page }) => {
      await treeRow(page, 'Start.md').waitFor({ timeout: UI_LIMIT_MS });
      // Copied in while the program runs: a folder of notes, and the one note already there
      // rewritten to mention the same word (the matches list shows up to eight notes found by word).
      await mkdir(path.join(vault, 'Copied'), { recursive: true });
      for (let i = 0; i < 6; i++) await writeFile(path.join(vault, 'Copied', `Bird ${i}.md`), `---\ntitle: Bird ${i}\n---\n\nA pelican landed, number ${i}.`);
      await writeFile(path.join(vault, 'Start.md'), '# Start\n\nA pelican is a bird.');
      await clickVisible(page.getByRole('button', { name: 'Refresh', exact: true }));
      await treeRow(page, 'Copied').waitFor({ timeout: UI_LIMIT_MS });
      await page.getByLabel('Filter Markdown files by file name').fill('pelican');
      const inNote = page.locator('.qv-ranked-row', { has: page.locator('.qv-match-badge', { hasText: 'In note' }) });
      await inNote.nth(6).waitFor({ timeout: UI_LIMIT_MS });
      const names = new Set(await inNote.locator('.qv-tree-name').allTextContents());
      assert.ok(names.has('Start.md'), 'the note changed outside is found by its new text');
      for (let i = 0; i < 6; i++) assert.ok(names.has(`Bird ${i}.md`), `Bird ${i}.md is found`);
    });
  });

  test("other programs' dot-folders in the vault are neither shown, counted nor searched", async () => {
    const vault = await makeFolder(scratch.dir, {
      'Start.md': '# Start\n',
      'notes/plan.md': '# Plan\n',
      '.git/refs/heads.md': 'a pelican in the history',
      '.obsidian/workspace.md': 'a pelican in the settings',
      '.trash/old.md': 'a pelican thrown away',
      'notes/.draft.md': 'a pelican hidden',
    });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await treeRow(page, 'notes').waitFor({ timeout: UI_LIMIT_MS });
      await treeRow(page, 'Start.md').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.locator('.qv-sidebar-heading .qv-count-badge').textContent(), '3', 'Start.md, notes and notes/plan.md');
      for (const hidden of ['.git', '.obsidian', '.trash']) assert.equal(await treeRow(page, hidden).count(), 0, `${hidden} is not in the tree`);
      const ids = (await indexRows(vault, 'SELECT id FROM documents ORDER BY id')).map((r) => r.id);
      assert.deepEqual(ids, ['Start.md', 'notes/plan.md'], 'nothing inside a dot-folder is indexed');
    });
  });
});
