// The ranked matches with the test model: notes whose stored embeddings the test writes, a meaning
// query embedded in the page's worker, and the match badges of the rows.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { e2eDir } from '../lib/paths.mjs';
import { expectedEmbedding, makeTestModel } from '../lib/testModel.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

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

describe('ranked matches', () => {
  test('a meaning query ranks the note of the same topic with its badges; a name query shows the name match', async () => {
    const notes = { 'Car notes.md': 'car vehicle', 'Dog notes.md': 'dog puppy', 'Garden.md': 'garden flowers' };
    const vault = await makeFolder(notes);
    await makeTestModel(path.join(scratch, 'models'));
    const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.searchMatchBadges': '1' };
    let modelHost;
    try {
      await withWorkspace({ storage }, async ({ page, host }) => {
        modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [host.origin] });
        await treeRow(page, 'Garden.md').waitFor({ timeout: UI_LIMIT_MS });
        const db = path.join(vault, '.corvan', 'index.sqlite');
        for (const [name, text] of Object.entries(notes)) {
          const sql = `UPDATE documents SET embedding = '${JSON.stringify(expectedEmbedding(text))}' WHERE absolute_path LIKE '%/${name}'`;
          await promisify(execFile)('/usr/bin/sqlite3', [db, sql]);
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
