// Quick capture and the File Settings page through the loopback host's real page, with the test
// model on the model host stand-in for the embeddings they start.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { expectedEmbedding, makeTestModel } from '../lib/testModel.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

const UI_LIMIT_MS = 30_000;

let host;
let modelHost;
let browser;
let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-vault-tools-'));
  await makeTestModel(path.join(scratch, 'models'));
  [host, browser] = await Promise.all([startHost(), launchBrowser()]);
  modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [host.origin] });
});

after(async () => {
  await browser?.close();
  await modelHost?.close();
  if (host) assert.deepEqual(await host.stop(), { code: 0, signal: null });
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

async function makeVault(notes) {
  const root = await mkdtemp(path.join(scratch, 'vault-'));
  for (const [name, text] of Object.entries(notes)) {
    await mkdir(path.dirname(path.join(root, name)), { recursive: true });
    await writeFile(path.join(root, name), text);
  }
  return root;
}

async function storedEmbeddings(vaultRoot) {
  const { stdout } = await promisify(execFile)('/usr/bin/sqlite3', [
    '-json',
    path.join(vaultRoot, '.corvan', 'index.sqlite'),
    'SELECT absolute_path AS path, embedding FROM documents',
  ]);
  const rows = stdout.trim() ? JSON.parse(stdout) : [];
  return Object.fromEntries(rows.map((r) => [path.relative(vaultRoot, r.path), r.embedding && JSON.parse(r.embedding)]));
}

function assertClose(actual, expected, what) {
  assert.equal(actual?.length, expected.length, `${what}: length`);
  for (let i = 0; i < expected.length; i++) assert.ok(Math.abs(actual[i] - expected[i]) <= 1e-6, `${what}[${i}]`);
}

async function until(check, what, ms = UI_LIMIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not within ${ms} ms`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// The page opens with the vault already chosen, as after an earlier run.
async function withVaultPage(vaultRoot, use) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript((root) => localStorage.setItem('quillstack.saveFolderRoot', root), vaultRoot);
  try {
    await page.goto(host.url, { waitUntil: 'load' });
    await page.locator('header.qv-titlebar').waitFor({ timeout: UI_LIMIT_MS });
    await use(page);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
}

const toast = (page) => page.locator('.app-toast');

describe('quick capture', () => {
  test('writes the note with its exact bytes, embeds it, and a second capture of the title meets the conflict', async () => {
    const vaultRoot = await makeVault({ 'existing.md': '# Existing\n' });
    await withVaultPage(vaultRoot, async (page) => {
      const dialog = page.getByRole('dialog', { name: 'Quick capture' });
      const capture = async () => {
        await page.keyboard.press('Control+Shift+Space');
        await dialog.waitFor({ timeout: UI_LIMIT_MS });
        await dialog.getByPlaceholder('Title').fill('Call notes');
        await dialog.getByPlaceholder('Paste or type memory content…').fill('Phone call with the supplier');
        await dialog.getByRole('button', { name: 'Save capture' }).click();
      };
      const today = new Date().toISOString().slice(0, 10);
      await capture();
      await toast(page).getByText('Quick capture saved: call-notes.md').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await dialog.count(), 0, 'a saved capture closes the dialog');
      const text = `---\ndate: ${today}\nsource: quick-capture\ntype: note\n---\n\n# Call notes\n\nPhone call with the supplier`;
      assert.equal(await readFile(path.join(vaultRoot, 'call-notes.md'), 'utf8'), text);

      const stored = await until(async () => (await storedEmbeddings(vaultRoot))['call-notes.md'], 'the capture embedding');
      assertClose(stored, expectedEmbedding('Title: Call notes\n\n# Call notes\n\nPhone call with the supplier'), 'capture');

      await capture();
      await dialog.getByRole('alert').getByText('A file or folder with that name already exists.').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await dialog.getByPlaceholder('Title').inputValue(), 'Call notes');
      assert.equal(await dialog.getByPlaceholder('Paste or type memory content…').inputValue(), 'Phone call with the supplier');
      assert.equal(await readFile(path.join(vaultRoot, 'call-notes.md'), 'utf8'), text, 'the first note is untouched');
      assert.deepEqual((await readdir(vaultRoot)).filter((n) => n.endsWith('.md')).sort(), ['call-notes.md', 'existing.md']);
    });
  });
});

describe('File Settings', () => {
  test('counts the notes without embeddings, indexes the missing ones with the test model and refreshes the search text', async () => {
    const notes = {
      'cars.md': '# Cars\n\nA quick automobile.',
      'pets/dog.md': '---\ntitle: Dog\n---\nA happy puppy.',
      'blank.md': '\n   \n',
    };
    const vaultRoot = await makeVault(notes);
    await withVaultPage(vaultRoot, async (page) => {
      await page.getByRole('button', { name: 'Open settings' }).click();
      const settings = page.getByRole('dialog', { name: 'Settings' });
      await settings.getByRole('checkbox', { name: /Advanced settings/ }).check();
      await settings.getByRole('button', { name: /^File Settings/ }).click();
      const missing = settings.getByTestId('missing-vectors');
      await until(async () => (await missing.textContent()) === '3', 'three notes without embeddings');
      assert.ok((await settings.textContent()).includes(vaultRoot), 'the vault path is shown');

      await settings.getByRole('button', { name: 'Index missing' }).click();
      await toast(page).getByText('Indexed 2 file embeddings.').waitFor({ timeout: UI_LIMIT_MS * 2 });
      await until(async () => (await missing.textContent()) === '1', 'the blank note stays without an embedding');
      const stored = await storedEmbeddings(vaultRoot);
      assertClose(stored['cars.md'], expectedEmbedding('Title: Cars\n\n# Cars\n\nA quick automobile.'), 'cars.md');
      assertClose(stored['pets/dog.md'], expectedEmbedding('Title: Dog\n\nA happy puppy.'), 'dog.md');
      assert.equal(stored['blank.md'], null);

      await settings.getByRole('button', { name: 'Refresh search text' }).click();
      await toast(page).getByText('Refreshed search text for 3 notes.').waitFor({ timeout: UI_LIMIT_MS });
      await settings.getByRole('button', { name: 'Recheck' }).click();
      await until(async () => (await missing.textContent()) === '1', 'the count after the refresh');
      assert.ok((await storedEmbeddings(vaultRoot))['cars.md'], 'the refresh keeps the stored embeddings');
    });
  });
});
