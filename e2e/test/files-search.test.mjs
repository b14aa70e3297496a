// The ranked matches with the test model: notes whose stored embeddings the test writes, a meaning
// query embedded in the page's worker, and the match badges of the rows.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow } from '../lib/filesWorkspace.mjs';
import { expectedEmbedding, makeTestModel } from '../lib/testModel.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { sqliteRun } from '../lib/sqlite.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');

const scratch = useScratch('qs-e2e-files-');

before(() => mkdir(OUTPUT, { recursive: true }));

describe('ranked matches', () => {
  test('a meaning query ranks the note of the same topic with its badges; a name query shows the name match', async () => {
    const notes = { 'Car notes.md': 'car vehicle', 'Dog notes.md': 'dog puppy', 'Garden.md': 'garden flowers' };
    const vault = await makeFolder(scratch.dir, notes);
    await makeTestModel(path.join(scratch.dir, 'models'));
    const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.searchMatchBadges': '1' };
    let modelHost;
    try {
      const beforePage = async (host) => {
        modelHost = await startModelHost({ root: path.join(scratch.dir, 'models'), origins: [host.origin] });
      };
      await withWorkspace({ storage, beforePage }, async ({ page }) => {
        await treeRow(page, 'Garden.md').waitFor({ timeout: UI_LIMIT_MS });
        const db = path.join(vault, '.corvan', 'index.sqlite');
        for (const [name, text] of Object.entries(notes)) {
          const sql = `UPDATE documents SET embedding = '${JSON.stringify(expectedEmbedding(text))}' WHERE absolute_path LIKE '%/${name}'`;
          await sqliteRun(db, sql);
        }
        const search = page.getByLabel('Filter Markdown files by file name');
        await search.fill('~automobile');
        const first = page.locator('.qv-ranked-row').first();
        await first.waitFor({ timeout: 60_000 });
        assert.equal(await first.locator('.qv-tree-name').textContent(), 'Car notes.md');
        assert.deepEqual(await first.locator('.qv-match-badge').allTextContents(), ['Similar topic', 'High']);
        assert.equal(await first.locator('.qv-match-badge').nth(1).getAttribute('title'), 'Similarity confidence: high');
        await search.fill('garden');
        const byName = page.locator('.qv-ranked-row', { hasText: 'Garden.md' });
        await byName.waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await byName.locator('.qv-match-badge').first().textContent(), 'Name match');
      });
    } finally {
      await modelHost?.close();
    }
  });
});
