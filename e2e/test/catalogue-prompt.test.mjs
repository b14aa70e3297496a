// "Create prompt" from a keyword search over a real vault: the chosen notes get their category
// written to disk, the finish dialog compiles them, and the copied prompt is read back from the page.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { makeFolder, treeRow, UI_LIMIT_MS, withWorkspace } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { checkVisible, clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-prompt-');

describe('create prompt', () => {
  test('ticked matches get a category on disk, and the compiled prompt reaches the clipboard', async () => {
    // The text must not start with the title: a first paragraph that does is dropped as a repeat.
    const plain = 'Spring quarter: the budget plan in short.\n';
    const vault = await makeFolder(scratch.dir, {
      'Budget plan.md': plain,
      'Budget review.md': '---\ncategory: Finance\ntags:\n  - tax\n---\n\nBudget review with the auditors.\n',
      'Garden.md': 'flowers only\n',
    });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host }) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: host.origin });
      await treeRow(page, 'Garden.md').waitFor({ timeout: UI_LIMIT_MS });
      await page.getByLabel('Filter Markdown files by file name').fill('budget');
      await page.locator('.qv-ranked-row', { hasText: 'Budget plan.md' }).waitFor({ timeout: UI_LIMIT_MS });
      await checkVisible(page.getByLabel('Select Budget plan.md for prompt compile'));
      await clickVisible(page.getByRole('button', { name: 'Create prompt' }));

      const dialog = page.getByRole('dialog', { name: 'Files for prompt' });
      await dialog.waitFor({ timeout: UI_LIMIT_MS });
      // Styled from the first opening, before Settings was ever shown.
      assert.equal(await dialog.locator('.prompt-flow-body').evaluate((el) => getComputedStyle(el).display), 'flex');
      assert.notEqual(await dialog.getByTestId('prompt-file-row').evaluate((el) => getComputedStyle(el).paddingLeft), '0px');
      assert.equal(await dialog.locator('.qv-modal').evaluate((el) => getComputedStyle(el).paddingLeft), '20px', 'the title and rows keep off the edge');
      assert.equal(await dialog.getByTestId('prompt-file-row').count(), 1, 'only the ticked match is read');
      await clickVisible(dialog.getByRole('button', { name: 'Save & continue' }));
      assert.match(await dialog.getByRole('alert').textContent(), /^Every file needs a category\. Missing for: Budget plan\.md$/);
      await clickVisible(dialog.getByTestId('prompt-file-row').locator('.catalogue-row-toggle'));
      await dialog.locator('select[required]').selectOption('Finance');
      await clickVisible(dialog.getByRole('button', { name: 'Save & continue' }));

      const finish = page.getByRole('dialog', { name: 'Finish prompt' });
      await finish.waitFor({ timeout: UI_LIMIT_MS });
      const written = await readFile(path.join(vault, 'Budget plan.md'), 'utf8');
      const today = new Date().toISOString().slice(0, 10);
      assert.equal(written, `---\ntitle: Budget plan\nsource: import\ntype: upload\ndate: ${today}\ncategory: Finance\ntags: []\n---\n\n${plain.trim()}`);
      await finish.getByLabel('Your question / task').fill('Summarise the plan.');
      await clickVisible(finish.getByRole('button', { name: 'Copy to clipboard' }));

      const offer = page.getByRole('dialog', { name: 'Copied to clipboard' });
      await offer.waitFor({ timeout: UI_LIMIT_MS });
      const copied = await page.evaluate(() => navigator.clipboard.readText());
      const lines = copied.split('\n');
      assert.ok(lines.includes('Your request:') && lines.includes('Summarise the plan.'), copied);
      assert.ok(copied.includes('1 document for this chat\n\nDocument 1:\ncategory: Finance\n\nSpring quarter: the budget plan in short.'), copied);
      await page.getByRole('button', { name: 'Created' }).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(offer.getByRole('button', { name: 'No thanks' }));
      await offer.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
    });
  });
});
