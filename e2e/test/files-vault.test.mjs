// The vault state through the loopback host: the saved folder restored under an earlier key or
// forgotten when it is gone, and the bulk Markdown import with dialog answers given during the run.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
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

describe('vault state', () => {
  test('a root saved under an earlier key is restored and moved over', async () => {
    const vault = await makeFolder({ 'Alpha.md': '# Alpha\n' });
    await withWorkspace({ storage: { 'quorVale.vaultRoot': vault } }, async ({ page }) => {
      await treeRow(page, 'Alpha.md').waitFor({ timeout: UI_LIMIT_MS });
      const stored = await page.evaluate(() => [localStorage.getItem('quillstack.saveFolderRoot'), localStorage.getItem('quorVale.vaultRoot')]);
      assert.deepEqual(stored, [vault, null]);
    });
  });

  test('a deleted vault gives the first-run screen with the default path and no error line', async () => {
    const gone = path.join(scratch, 'deleted-vault');
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': gone } }, async ({ page, host }) => {
      await page.getByRole('button', { name: 'Get started' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.getByText('More options').click();
      assert.equal(await page.locator('.qv-first-run-path').textContent(), path.join(host.home, 'Documents', 'QuillstackVault'));
      assert.equal(await page.locator('.qv-first-run [role="alert"]').count(), 0);
      assert.equal(await page.evaluate(() => localStorage.getItem('quillstack.saveFolderRoot')), '');
    });
  });
});

describe('bulk import', () => {
  async function openFileSettings(page) {
    await page.getByRole('button', { name: 'Open settings' }).click();
    await page.getByText('Advanced settings').click();
    await page.getByRole('button', { name: /File Settings/ }).click();
  }

  test('dialog answers given during the run copy only the top-level .md files', async () => {
    const vault = await makeFolder({ 'Existing.md': 'x' });
    const source = await makeFolder({ 'a.md': 'A', 'b.MD': 'B', 'c.txt': 'C', 'e.pdf': '%PDF-1.4', 'sub/d.md': 'D' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host, state }) => {
      await treeRow(page, 'Existing.md').waitFor({ timeout: UI_LIMIT_MS });
      await openFileSettings(page);
      await host.dialogs([source, { dialog: 'message', button: 'Import' }]);
      await page.getByRole('button', { name: 'Import Markdown from folder…' }).click();
      await page.getByText('Imported 2 Markdown file(s) from disk.').waitFor({ timeout: UI_LIMIT_MS });
      const names = (await readdir(vault)).filter((n) => !n.startsWith('.')).sort();
      assert.deepEqual(names, ['Existing.md', 'a.md', 'b.MD']);
      const question = (await state()).dialogsAsked.find((d) => d.dialog === 'message').shown;
      assert.equal(question.title, 'Bulk Markdown import');
      assert.deepEqual(question.buttons, ['Import', 'Cancel']);
      assert.match(question.message, /^Import 2 Markdown file\(s\) from the top level/);
    });
  });

  test("a failed import's text reaches the toast", async () => {
    const vault = await makeFolder({ 'Existing.md': 'x' });
    const source = await makeFolder({ 'big.md': 'x'.repeat(2 * 1024 * 1024 + 1) });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault } }, async ({ page, host }) => {
      await treeRow(page, 'Existing.md').waitFor({ timeout: UI_LIMIT_MS });
      await openFileSettings(page);
      await host.dialogs([source, { dialog: 'message', button: 'Import' }]);
      await page.getByRole('button', { name: 'Import Markdown from folder…' }).click();
      await page.locator('.app-toast', { hasText: 'is larger than the 2 MB import limit.' }).waitFor({ timeout: UI_LIMIT_MS });
    });
  });
});
