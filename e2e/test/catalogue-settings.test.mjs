// The prompt-template editor in Settings over a real vault: a new template saved into the index,
// exported through the scripted save dialog, and the file imported back (append) until the replace
// command refuses the duplicate.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { makeFolder, treeRow, UI_LIMIT_MS, withWorkspace } from '../lib/filesWorkspace.mjs';

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-catalogue-'));
});

after(() => rm(scratch, { recursive: true, force: true }));

async function templatesInIndex(vault) {
  const { stdout } = await promisify(execFile)('/usr/bin/sqlite3', [
    path.join(vault, '.corvan', 'index.sqlite'),
    'SELECT label, output_stable_key FROM prompt_templates ORDER BY sort_order',
  ]);
  return stdout.trim().split('\n').filter(Boolean);
}

describe('prompt templates in Settings', () => {
  test('save, export byte-exact, import appended and the duplicate refused', async () => {
    const vault = await makeFolder(scratch, { 'Note.md': 'x\n' });
    const exportPath = path.join(scratch, 'out', 'templates.json');
    await mkdir(path.dirname(exportPath), { recursive: true });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host }) => {
      await treeRow(page, 'Note.md').waitFor({ timeout: UI_LIMIT_MS });
      const before = await templatesInIndex(vault);

      await page.getByRole('button', { name: 'Open settings' }).click();
      await page.getByRole('button', { name: /Chat Settings/ }).click();
      await page.getByRole('tab', { name: 'Prompt templates' }).click();
      await page.getByRole('button', { name: 'Add new template' }).click();
      await page.getByText('Template added — fill in the fields and click Save.').waitFor({ timeout: UI_LIMIT_MS });
      await page.getByPlaceholder('e.g. SEO blog post brief').fill('Weekly digest');
      await page.getByPlaceholder('e.g. Respond in Markdown with headings and bullet lists.').fill('Short bullets.');
      await page.getByRole('button', { name: 'Save template' }).click();
      await page.getByText('"Weekly digest" saved.').waitFor({ timeout: UI_LIMIT_MS });
      assert.deepEqual(await templatesInIndex(vault), ['Weekly digest|Short bullets.', ...before]);

      await host.dialogs([{ dialog: 'save', path: exportPath }]);
      await page.getByRole('button', { name: 'Export JSON' }).click();
      const rows = before.length + 1;
      await page.getByText(`Exported ${rows} template(s) to ${exportPath}.`).waitFor({ timeout: UI_LIMIT_MS });
      const text = await readFile(exportPath, 'utf8');
      const data = JSON.parse(text);
      assert.deepEqual(Object.keys(data), ['version', 'exportedAt', 'templates']);
      assert.equal(data.version, 1);
      assert.match(data.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(text, JSON.stringify(data, null, 2), 'two-space JSON without a final line break');
      assert.deepEqual(Object.keys(data.templates[0]), ['stableKey', 'label', 'roleCategoryLabel', 'templateRolePrompt', 'templateTagsCsv', 'leadQuestion', 'outputStableKey']);
      assert.equal(data.templates[0].label, 'Weekly digest');

      await host.dialogs([{ dialog: 'message', button: 'Cancel' }]);
      await page.getByTestId('template-import-input').setInputFiles(exportPath);
      await page.getByText(`Imported ${rows} template(s). Save each row to write to the vault.`).waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.getByTestId('template-row').count(), rows * 2);
      await page.getByRole('button', { name: 'Save template' }).click();
      const refusal = page.locator('.catalogue-editor [role="alert"]');
      await refusal.waitFor({ timeout: UI_LIMIT_MS });
      assert.ok((await refusal.textContent()).length > 0);
      assert.deepEqual(await templatesInIndex(vault), ['Weekly digest|Short bullets.', ...before], 'nothing written after the refusal');
    });
  });
});
