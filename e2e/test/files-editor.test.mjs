// The Files workspace's first run and note editing through the loopback host, on vaults the test
// writes: saving byte for byte, the discard question, the source view for long notes, the search switch.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { e2eDir } from '../lib/paths.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');
const UI_LIMIT_MS = 15_000;

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-files-'));
  await mkdir(OUTPUT, { recursive: true });
});

after(() => rm(scratch, { recursive: true, force: true }));

async function makeFolder(files) {
  const root = await mkdtemp(path.join(scratch, 'vault-'));
  for (const [name, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(root, name)), { recursive: true });
    await writeFile(path.join(root, name), text);
  }
  return root;
}

/**
 * A host with its own home, a browser and one page. `storage` is put into the page's web storage
 * before the front end starts, as an earlier run of the program would have left it.
 */
async function withWorkspace({ storage = {}, colorScheme = 'dark', width = 1280 } = {}, use) {
  const host = await startHost({ args: ['--events-from-stdin'] });
  const browser = await launchBrowser();
  const errors = [];
  const consoleErrors = [];
  try {
    const page = await browser.context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
    await page.setViewportSize({ width, height: 800 });
    await page.emulateMedia({ colorScheme });
    await page.addInitScript((items) => {
      if (sessionStorage.getItem('qs-e2e-seeded')) return;
      sessionStorage.setItem('qs-e2e-seeded', '1');
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, storage);
    await page.goto(host.url, { waitUntil: 'load' });
    const state = async () => JSON.parse((await host.control('state')).slice('state '.length));
    await use({ page, host, state });
    assert.deepEqual(errors, [], 'no uncaught errors in the page');
    assert.deepEqual(consoleErrors, [], 'no console errors');
  } finally {
    await browser.close();
    assert.deepEqual(await host.stop(), { code: 0, signal: null });
  }
}

async function until(check, what = 'condition') {
  const end = Date.now() + UI_LIMIT_MS;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`${what} not met within ${UI_LIMIT_MS} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const treeRow = (page, name) => page.locator('.qv-tree-row', { has: page.locator('.qv-tree-name', { hasText: new RegExp(`^${name}$`) }) });
const editor = (page) => page.getByLabel('Markdown source');

async function openNote(page, name) {
  await treeRow(page, name).click();
  await page.locator('.qv-viewer-title', { hasText: name }).waitFor({ timeout: UI_LIMIT_MS });
}

describe('first run and editing', () => {
  test('Get started makes the vault in Documents, opens the welcome note, and an edit saves byte for byte', async () => {
    await withWorkspace({}, async ({ page, host }) => {
      await page.getByRole('button', { name: 'Get started' }).click({ timeout: UI_LIMIT_MS });
      const vault = path.join(host.home, 'Documents', 'QuillstackVault');
      await page.locator('.qv-viewer-title', { hasText: 'README.md' }).waitFor({ timeout: UI_LIMIT_MS });
      const original = await readFile(path.join(vault, 'README.md'), 'utf8');
      // A new vault offers the memory packs first.
      await page.getByRole('dialog', { name: 'Memory packs' }).getByRole('button', { name: 'Skip for now' }).last().click();
      await page.getByRole('button', { name: 'Source' }).click();
      await editor(page).press('Control+End');
      await editor(page).pressSequentially('\nAdded line.');
      await page.keyboard.press('Control+s');
      await page.getByText('Saved.').waitFor({ timeout: UI_LIMIT_MS });
      await editor(page).pressSequentially('\nSecond.');
      await page.getByRole('button', { name: 'Save' }).click();
      await page.getByRole('button', { name: 'Save' }).waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
      // The editor holds the body without the blank line after the front matter, and puts it back.
      assert.equal(await readFile(path.join(vault, 'README.md'), 'utf8'), `${original}\nAdded line.\nSecond.`);
    });
  });

  test('a back-end note edited at its end and saved twice keeps one blank line after its front matter', async () => {
    const vault = await makeFolder({ 'Plan.md': '---\ntitle: Plan\n---\n\nFirst line.\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await openNote(page, 'Plan.md');
      await editor(page).press('Control+End');
      await editor(page).pressSequentially('More.');
      await page.keyboard.press('Control+s');
      await page.getByText('Saved.').waitFor({ timeout: UI_LIMIT_MS });
      await editor(page).pressSequentially(' Again.');
      await page.keyboard.press('Control+s');
      await page.getByRole('button', { name: 'Save' }).waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
      assert.equal(await readFile(path.join(vault, 'Plan.md'), 'utf8'), '---\ntitle: Plan\n---\n\nFirst line.\nMore. Again.');
    });
  });

  test('the discard question is answered through the host dialog script, both ways', async () => {
    const vault = await makeFolder({ 'One.md': 'first', 'Two.md': 'second' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await openNote(page, 'One.md');
      await editor(page).fill('first, edited');
      await host.dialogs([{ dialog: 'message', button: 'Cancel' }]);
      await treeRow(page, 'Two.md').click();
      await until(async () => (await state()).answersLeft === 0, 'the question answered');
      assert.equal(await page.locator('.qv-viewer-title').textContent(), 'One.md');
      assert.equal(await editor(page).inputValue(), 'first, edited');
      await host.dialogs([{ dialog: 'message', button: 'Ok' }]);
      await treeRow(page, 'Two.md').click();
      await page.locator('.qv-viewer-title', { hasText: 'Two.md' }).waitFor({ timeout: UI_LIMIT_MS });
      const asked = (await state()).dialogsAsked.map((d) => d.shown.message);
      assert.deepEqual(asked, ['Discard unsaved changes to this file?', 'Discard unsaved changes to this file?']);
      assert.equal(await readFile(path.join(vault, 'One.md'), 'utf8'), 'first');
    });
  });

  test('a body over the preview limit opens in source, one at the limit in preview', async () => {
    const vault = await makeFolder({ 'AtLimit.md': 'x'.repeat(50_000), 'Over.md': 'x'.repeat(50_001) });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await openNote(page, 'AtLimit.md');
      await page.locator('[data-viewer-mode="preview"]').waitFor({ timeout: UI_LIMIT_MS });
      await openNote(page, 'Over.md');
      await page.locator('[data-viewer-mode="source"]').waitFor({ timeout: UI_LIMIT_MS });
    });
  });

  test('the search switch writes the flag into the note', async () => {
    const vault = await makeFolder({ 'Flag.md': '---\ntitle: Flag\n---\n\nText\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page }) => {
      await openNote(page, 'Flag.md');
      await page.getByLabel('Include in vault search').click();
      await page.getByText('Excluded from vault search.').waitFor({ timeout: UI_LIMIT_MS });
      assert.match(await readFile(path.join(vault, 'Flag.md'), 'utf8'), /^---\n[\s\S]*searchable: false[\s\S]*\n---\n/);
      await page.getByLabel('Include in vault search').click();
      await page.getByText('This file is included in vault search.').waitFor({ timeout: UI_LIMIT_MS });
    });
  });
});
