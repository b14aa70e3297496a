// Screenshots of the Files workspace in both themes at two widths, kept as test output.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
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

describe('screenshots', () => {
  for (const colorScheme of ['light', 'dark']) {
    for (const width of [800, 1280]) {
      test(`the workspace, ${colorScheme}, ${width} pixels wide`, async () => {
        const vault = await makeFolder({
          'Projects/Launch plan.md': '---\ntitle: Launch plan\n---\n\n# Launch plan\n\n- Budget\n- Timeline\n',
          'Projects/Notes.md': 'Notes',
          'Ideas.md': '# Ideas\n',
        });
        const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.theme': colorScheme };
        await withWorkspace({ storage, colorScheme, width }, async ({ page }) => {
          await treeRow(page, 'Projects').click({ timeout: UI_LIMIT_MS });
          await openNote(page, 'Launch plan.md');
          await page.getByRole('button', { name: 'Source' }).click();
          await page.screenshot({ path: path.join(OUTPUT, `files-${colorScheme}-${width}.png`) });
        });
      });
    }
  }
});
