// A library whose notes carry front matter that the YAML library once crashed on, after it had
// reported the block's problem: the loopback host lists the notes and finds them by keyword.
import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, makeFolder, treeRow, withWorkspace } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { sqliteRows } from '../lib/sqlite.mjs';

const BLOCKS = ['title: x\n? k:\t-', '? -*:\t-', '? ::\t\0', '?\n -:\t-'];

const scratch = useScratch('qs-e2e-front-matter-');

describe('a library holding front matter the YAML library once crashed on', () => {
  test('lists its notes, indexes them without front-matter facts and finds them', async () => {
    const notes = Object.fromEntries(BLOCKS.map((block, i) => [`note${i}.md`, `---\n${block}\n---\nokapi ${i}\n`]));
    const vault = await makeFolder(scratch.dir, notes);
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      for (const name of Object.keys(notes)) await treeRow(page, name).waitFor({ timeout: UI_LIMIT_MS });
      await page.getByLabel('Filter Markdown files by file name').fill('okapi');
      for (const name of Object.keys(notes)) await page.locator('.qv-ranked-row', { hasText: name }).waitFor({ timeout: UI_LIMIT_MS });
    });
    const rows = await sqliteRows(path.join(vault, '.corvan', 'index.sqlite'), 'SELECT id, metadata FROM documents ORDER BY id');
    assert.deepEqual(
      rows.map((r) => [r.id, r.metadata]),
      Object.keys(notes).map((name) => [name, '{}']),
    );
  });
});
