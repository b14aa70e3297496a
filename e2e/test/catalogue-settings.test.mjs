// The catalogue editors in Settings over a real vault, with the index's rows after each write: the
// categories added, saved, moved and removed; a new template saved, exported through the scripted
// save dialog and imported back (append) until the replace command refuses the duplicate; a file
// imported in place of the list; and the save-automation panel on both sides of the unlock count.
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { makeFolder, treeRow, UI_LIMIT_MS, until, withWorkspace } from '../lib/filesWorkspace.mjs';
import { indexRows } from '../lib/vaultFiles.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { checkVisible, clickAfterWheel, wheelIntoView } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-catalogue-');

async function templatesInIndex(vault) {
  const rows = await indexRows(vault, 'SELECT label, output_stable_key FROM prompt_templates ORDER BY sort_order');
  return rows.map((r) => `${r.label}|${r.output_stable_key}`);
}

/** [label, tags joined with ",", role text] of every stored category, in list order. */
async function categoriesInIndex(vault) {
  const rows = await indexRows(
    vault,
    `SELECT c.label, c.role_prompt,
       (SELECT group_concat(tag, ',') FROM (SELECT tag FROM taxonomy_category_tags t WHERE t.category_id = c.id ORDER BY t.sort_order)) AS tags
     FROM taxonomy_categories c ORDER BY c.sort_order, c.label`,
  );
  return rows.map((r) => [r.label, r.tags ?? '', r.role_prompt]);
}

const toast = (page, text) => page.locator('.app-toast', { hasText: text }).waitFor({ timeout: UI_LIMIT_MS });

// The Settings pages and their lists are taller than the dialog: a person wheels to what lies below
// the fold. A control already in view is pressed at once.
const inSettings = (locator) => clickAfterWheel(locator.page().locator('.settings-content'), locator);

async function openChatSettings(page, { advanced = false } = {}) {
  await inSettings(page.getByRole('button', { name: 'Open settings' }));
  const advancedBox = page.getByRole('checkbox', { name: /Advanced settings/ });
  if (advanced) await wheelIntoView(page.locator('.settings-content'), advancedBox);
  if (advanced) await checkVisible(advancedBox);
  await inSettings(page.getByRole('button', { name: /Chat Settings/ }));
}

describe('prompt templates in Settings', () => {
  test('save, export byte-exact, import appended and the duplicate refused', async () => {
    const vault = await makeFolder(scratch.dir, { 'Note.md': 'x\n' });
    const exportPath = path.join(scratch.dir, 'out', 'templates.json');
    await mkdir(path.dirname(exportPath), { recursive: true });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host }) => {
      await treeRow(page, 'Note.md').waitFor({ timeout: UI_LIMIT_MS });
      const before = await templatesInIndex(vault);

      await openChatSettings(page);
      await inSettings(page.getByRole('tab', { name: 'Prompt templates' }));
      await inSettings(page.getByRole('button', { name: 'Add new template' }));
      await page.getByText('Template added — fill in the fields and click Save.').waitFor({ timeout: UI_LIMIT_MS });
      await page.getByPlaceholder('e.g. SEO blog post brief').fill('Weekly digest');
      await page.getByPlaceholder('e.g. Respond in Markdown with headings and bullet lists.').fill('Short bullets.');
      await inSettings(page.getByRole('button', { name: 'Save template' }));
      await page.getByText('"Weekly digest" saved.').waitFor({ timeout: UI_LIMIT_MS });
      assert.deepEqual(await templatesInIndex(vault), ['Weekly digest|Short bullets.', ...before]);

      await host.dialogs([{ dialog: 'save', path: exportPath }]);
      await inSettings(page.getByRole('button', { name: 'Export JSON' }));
      const rows = before.length + 1;
      await page.getByText(`Exported ${rows} template(s) to ${exportPath}.`).waitFor({ timeout: UI_LIMIT_MS });
      const text = await readFile(exportPath, 'utf8');
      const data = JSON.parse(text);
      assert.deepEqual(Object.keys(data), ['version', 'exportedAt', 'templates']);
      assert.equal(data.version, 1);
      assert.match(data.exportedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
      assert.equal(text, JSON.stringify(data, null, 2), 'two-space JSON without a final line break');
      assert.deepEqual(Object.keys(data.templates[0]), [
        'stableKey',
        'label',
        'roleCategoryLabel',
        'templateRolePrompt',
        'templateTagsCsv',
        'leadQuestion',
        'outputStableKey',
      ]);
      assert.equal(data.templates[0].label, 'Weekly digest');

      await host.dialogs([{ dialog: 'message', button: 'Append' }]);
      await page.getByTestId('template-import-input').setInputFiles(exportPath);
      await page.getByText(`Imported ${rows} template(s). Save each row to write to the vault.`).waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.getByTestId('template-row').count(), rows * 2);
      await inSettings(page.getByRole('button', { name: 'Save template' }));
      const refusal = page.locator('.catalogue-editor [role="alert"]');
      await refusal.waitFor({ timeout: UI_LIMIT_MS });
      assert.ok((await refusal.textContent()).length > 0);
      assert.deepEqual(await templatesInIndex(vault), ['Weekly digest|Short bullets.', ...before], 'nothing written after the refusal');
    });
  });
});

/** The dialog questions the host was asked, in order. */
const askedMessages = async (state) => (await state()).dialogsAsked.filter((d) => d.dialog === 'message').map((d) => d.shown.message);

describe('categories in Settings', () => {
  test('add, save, edit tags, move and remove, with the stored rows after each', async () => {
    const vault = await makeFolder(scratch.dir, { 'Note.md': 'x\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await treeRow(page, 'Note.md').waitFor({ timeout: UI_LIMIT_MS });
      const seeded = await categoriesInIndex(vault);
      await openChatSettings(page);
      const rows = page.getByTestId('category-row');
      const row = (label) => rows.filter({ has: page.locator('.catalogue-row-label', { hasText: new RegExp(`^${label}$`) }) });
      const shownLabels = () => rows.locator('.catalogue-row-label').allTextContents();
      await row('Finance').waitFor({ timeout: UI_LIMIT_MS });
      assert.deepEqual(
        await shownLabels(),
        seeded.map(([label]) => label),
      );

      // A new row goes on top unsaved; only its Save writes, with repeated tags dropped by the command.
      await inSettings(page.getByRole('button', { name: 'Add new category' }));
      const dialog = page.getByRole('dialog', { name: 'New category' });
      await dialog.getByPlaceholder('e.g. Product').fill('Research');
      await dialog.getByPlaceholder('roadmap, prd, launch').fill('sources; notes, sources');
      await inSettings(dialog.getByRole('button', { name: 'Add category' }));
      await toast(page, 'Category added — expand the row and click Save.');
      assert.equal(await rows.first().locator('.catalogue-row-label').textContent(), 'Research');
      assert.equal(await rows.first().locator('.catalogue-unsaved').textContent(), 'Unsaved');
      assert.deepEqual(await categoriesInIndex(vault), seeded, 'nothing written before Save');
      await inSettings(row('Research').getByRole('button', { name: 'Save category' }));
      await toast(page, '"Research" saved.');
      const research = ['Research', 'sources,notes', ''];
      assert.deepEqual(await categoriesInIndex(vault), [research, ...seeded], 'the stored role texts stay');
      assert.equal(await page.locator('.catalogue-unsaved').first().isVisible(), false, 'no row left unsaved');

      // A tag edit keeps the category's stored role text, which the Finish dialog offers.
      await inSettings(row('Finance').locator('.catalogue-row-toggle'));
      const tags = row('Finance').getByPlaceholder('voice, guidelines, logo');
      await tags.fill(`${await tags.inputValue()}, audit`);
      await inSettings(row('Finance').getByRole('button', { name: 'Save category' }));
      await toast(page, '"Finance" saved.');
      const edited = seeded.map(([label, t, role]) => (label === 'Finance' ? [label, `${t},audit`, role] : [label, t, role]));
      assert.deepEqual(await categoriesInIndex(vault), [research, ...edited]);
      assert.notEqual(edited.find(([label]) => label === 'Finance')[2], '');

      await inSettings(row('Research').getByRole('button', { name: 'Move category down' }));
      await toast(page, 'Category order saved.');
      assert.deepEqual(await categoriesInIndex(vault), [edited[0], research, ...edited.slice(1)]);
      assert.deepEqual(await shownLabels(), [edited[0][0], 'Research', ...edited.slice(1).map(([label]) => label)]);

      // Removing asks first: Cancel keeps the row and writes nothing, OK writes the rest.
      const asked = (await askedMessages(state)).length;
      await host.dialogs([{ dialog: 'message', button: 'Cancel' }]);
      await inSettings(row('Research').getByRole('button', { name: 'Remove this category' }));
      await until(async () => (await askedMessages(state)).length === asked + 1, 'the removal asked');
      // Cancel changes nothing on screen: give the page a moment to act on the answer.
      await page.waitForTimeout(300);
      assert.deepEqual(await categoriesInIndex(vault), [edited[0], research, ...edited.slice(1)], 'Cancel writes nothing');
      assert.equal(await row('Research').isVisible(), true, 'Cancel keeps the row');
      await host.dialogs([{ dialog: 'message', button: 'Ok' }]);
      await inSettings(row('Research').getByRole('button', { name: 'Remove this category' }));
      await toast(page, '"Research" removed.');
      assert.deepEqual((await askedMessages(state)).slice(asked), ['Remove "Research" from your vault?', 'Remove "Research" from your vault?']);
      assert.deepEqual(await categoriesInIndex(vault), edited);
      assert.deepEqual(
        await shownLabels(),
        edited.map(([label]) => label),
      );
    });
  });
});

describe('template import with replace', () => {
  test("the imported rows take the list's place and are written on Save; moves and removals after it", async () => {
    const vault = await makeFolder(scratch.dir, { 'Note.md': 'x\n' });
    const file = path.join(scratch.dir, `import-${Date.now()}.json`);
    const entry = (fields) => ({
      stableKey: '',
      label: '',
      roleCategoryLabel: '',
      templateRolePrompt: '',
      templateTagsCsv: '',
      leadQuestion: '',
      outputStableKey: '',
      ...fields,
    });
    await writeFile(
      file,
      JSON.stringify({
        version: 1,
        exportedAt: '2026-01-02T03:04:05.678Z',
        templates: [
          entry({
            stableKey: 'weekly-digest',
            label: ' Weekly digest ',
            roleCategoryLabel: 'Marketing',
            leadQuestion: 'Digest these:',
            outputStableKey: 'plain',
          }),
          entry({ stableKey: 'nameless', leadQuestion: 'No label here' }),
          entry({ stableKey: 'other-key', label: 'weekly DIGEST' }),
          { label: 'Release notes', templateTags: ['release', 'notes'], templateRolePrompt: 'You write release notes.' },
        ],
      }),
    );
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await treeRow(page, 'Note.md').waitFor({ timeout: UI_LIMIT_MS });
      const before = await templatesInIndex(vault);
      await openChatSettings(page);
      await inSettings(page.getByRole('tab', { name: 'Prompt templates' }));
      await page.getByTestId('template-row').first().waitFor({ timeout: UI_LIMIT_MS });

      // A file that is not JSON is named as no template export, and nothing is asked.
      const asked = (await askedMessages(state)).length;
      const notJson = path.join(path.dirname(file), 'not-an-export.json');
      await writeFile(notJson, '{"label": oops');
      await page.getByTestId('template-import-input').setInputFiles(notJson);
      const importError = page.locator('.catalogue-editor [role="alert"]');
      await importError
        .getByText('This file is not a prompt template export. Choose a file saved with Export.', { exact: true })
        .waitFor({ timeout: UI_LIMIT_MS });
      const shown = await page.getByTestId('template-row').count();
      // Cancel backs out of the import: the list stays as it was.
      await host.dialogs([{ dialog: 'message', button: 'Cancel' }]);
      await page.getByTestId('template-import-input').setInputFiles(file);
      await until(async () => (await askedMessages(state)).length === asked + 1, 'the import asked');
      await page.waitForTimeout(300);
      assert.equal(await page.getByTestId('template-row').count(), shown, 'Cancel imports nothing');
      await host.dialogs([{ dialog: 'message', button: 'Replace' }]);
      await page.getByTestId('template-import-input').setInputFiles(file);
      await toast(page, 'Replaced with 2 template(s) (1 missing label, 1 duplicate label). Save each row to write to the vault.');
      assert.equal(
        (await askedMessages(state)).at(-1),
        'Replace the current template drafts with the imported templates, or append them after the current ones?',
      );
      const rows = page.getByTestId('template-row');
      assert.deepEqual(await rows.locator('.catalogue-row-label').allTextContents(), ['Weekly digest', 'Release notes']);
      assert.deepEqual(await rows.locator('.catalogue-unsaved').allTextContents(), ['Unsaved', 'Unsaved']);
      assert.deepEqual(await templatesInIndex(vault), before, 'an import writes nothing by itself');

      await inSettings(page.getByRole('button', { name: 'Save template' }));
      await toast(page, '"Weekly digest" saved.');
      const stored = await indexRows(
        vault,
        'SELECT stable_key, label, role_category_label, template_role_prompt, template_tags_csv, lead_question, output_stable_key FROM prompt_templates ORDER BY sort_order',
      );
      assert.match(stored[1]?.stable_key ?? '', /^template-/, 'an entry without a key gets a new one');
      assert.deepEqual(stored, [
        {
          stable_key: 'weekly-digest',
          label: 'Weekly digest',
          role_category_label: 'Marketing',
          template_role_prompt: '',
          template_tags_csv: '',
          lead_question: 'Digest these:',
          output_stable_key: 'plain',
        },
        {
          stable_key: stored[1].stable_key,
          label: 'Release notes',
          role_category_label: '',
          template_role_prompt: 'You write release notes.',
          template_tags_csv: 'release, notes',
          lead_question: '',
          output_stable_key: '',
        },
      ]);

      // Moves and removals write the whole list too; the last template is never removed.
      const row = (label) => rows.filter({ has: page.locator('.catalogue-row-label', { hasText: new RegExp(`^${label}$`) }) });
      await inSettings(row('Release notes').getByRole('button', { name: 'Move template up' }));
      await toast(page, 'Template order saved.');
      assert.deepEqual(await templatesInIndex(vault), ['Release notes|', 'Weekly digest|plain']);
      await host.dialogs([{ dialog: 'message', button: 'Ok' }]);
      await inSettings(row('Weekly digest').getByRole('button', { name: 'Remove this template' }));
      await toast(page, '"Weekly digest" removed.');
      assert.deepEqual(await templatesInIndex(vault), ['Release notes|']);
      await host.dialogs([{ dialog: 'message', button: 'Ok' }]);
      await inSettings(row('Release notes').getByRole('button', { name: 'Remove this template' }));
      const refusal = page.locator('.catalogue-editor [role="alert"]');
      await refusal.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await refusal.textContent(), 'At least one prompt template is required.');
      assert.deepEqual(await templatesInIndex(vault), ['Release notes|']);
      assert.deepEqual(await rows.locator('.catalogue-row-label').allTextContents(), ['Release notes']);
    });
  });
});

describe('vault save automation in Settings', () => {
  // Silent save unlocks at 20 reviewed saves; each box sends only its own flag.
  const cases = [
    { count: 19, line: 'Reviewed saves: 19 / 20', silentEnabled: false, box: /AI prefill/, stored: { silent: 0, prefill: 0 } },
    { count: 20, line: 'Reviewed saves: 20 / 20 · Silent save allowed', silentEnabled: true, box: /Silent save/, stored: { silent: 1, prefill: 1 } },
  ];
  for (const c of cases) {
    test(`at ${c.count} reviewed saves`, async () => {
      const vault = await makeFolder(scratch.dir, { 'Note.md': 'x\n' });
      await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
        await treeRow(page, 'Note.md').waitFor({ timeout: UI_LIMIT_MS });
        await indexRows(vault, `UPDATE vault_automation_prefs SET manual_classified_save_count = ${c.count} WHERE id = 1`);
        await openChatSettings(page, { advanced: true });
        const count = page.getByTestId('automation-count');
        await count.waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await count.textContent(), c.line);
        const silent = page.getByRole('checkbox', { name: /Silent save/ });
        assert.equal(await silent.isEnabled(), c.silentEnabled);
        assert.equal(await page.getByText('Complete 20 reviewed saves first.').isVisible(), !c.silentEnabled);

        await inSettings(page.getByRole('checkbox', { name: c.box }));
        await toast(page, 'Automation settings saved.');
        const [stored] = await indexRows(
          vault,
          'SELECT manual_classified_save_count AS count, silent_vault_save_enabled AS silent, ai_taxonomy_prefill_enabled AS prefill FROM vault_automation_prefs',
        );
        assert.deepEqual(stored, { count: c.count, ...c.stored });
      });
    });
  }
});
