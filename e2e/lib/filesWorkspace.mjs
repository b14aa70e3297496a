// What the Files workspace's browser tests share: vaults written by the test, a host with its own
// home and a browser page on it, and the few locators the tests use.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { launchBrowser, startupUpdateCheckSettled } from './browser.mjs';
import { startHost } from './host.mjs';
import { clickVisible } from './visibleClick.mjs';

export const UI_LIMIT_MS = 15_000;

/** A folder under `parent` holding `files` (relative path to text). */
export async function makeFolder(parent, files) {
  const root = await mkdtemp(path.join(parent, 'vault-'));
  for (const [name, text] of Object.entries(files)) {
    await mkdir(path.dirname(path.join(root, name)), { recursive: true });
    await writeFile(path.join(root, name), text);
  }
  return root;
}

/**
 * A host with its own home, a browser and one page. `storage` is put into the page's web storage
 * before the front end starts, as an earlier run of the program would have left it. The page must
 * end without uncaught errors and without console errors, other than those `expectedConsole`
 * accepts (given the console message). `beforePage` runs with the host before the page opens (the
 * page starts embedding the vault's notes at once, so a model host must already answer). `onPage`
 * gets the page before it loads, to watch its first requests. `person` starts the host as a
 * person uses it, every dialog shown in the page.
 */
export async function withWorkspace(
  { storage = {}, colorScheme = 'dark', width = 1280, height = 800, expectedConsole = () => false, beforePage, onPage, person = false } = {},
  use,
) {
  const host = await startHost({ args: ['--events-from-stdin'], person });
  await beforePage?.(host);
  const browser = await launchBrowser();
  const errors = [];
  const consoleErrors = [];
  try {
    const page = await browser.context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    // A stand-in that this test does not start (the pack catalogue, the model host) refuses the
    // page's request; the page falls back by design, and only the browser's own line is logged.
    const standInRefusal = (m) => /ERR_CONNECTION_REFUSED/.test(m.text()) && /^https?:\/\/127\.0\.0\.1:4781\d\//.test(m.location()?.url ?? '');
    page.on('console', (m) => m.type() === 'error' && !standInRefusal(m) && !expectedConsole(m) && consoleErrors.push(m.text()));
    await page.setViewportSize({ width, height });
    await page.emulateMedia({ colorScheme });
    await page.addInitScript((items) => {
      if (sessionStorage.getItem('qs-e2e-seeded')) return;
      sessionStorage.setItem('qs-e2e-seeded', '1');
      for (const [k, v] of Object.entries(items)) localStorage.setItem(k, v);
    }, storage);
    onPage?.(page);
    const settled = startupUpdateCheckSettled(page);
    await page.goto(host.url, { waitUntil: 'load' });
    await settled;
    const state = async () => JSON.parse((await host.control('state')).slice('state '.length));
    await use({ page, host, state });
    assert.deepEqual(errors, [], 'no uncaught errors in the page');
    assert.deepEqual(consoleErrors, [], 'no console errors');
  } finally {
    await browser.close();
    assert.deepEqual(await host.stop(), { code: 0, signal: null });
  }
}

export async function until(check, what = 'condition') {
  const end = Date.now() + UI_LIMIT_MS;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`${what} not met within ${UI_LIMIT_MS} ms`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const treeRow = (page, name) => page.locator('.qv-tree-row', { has: page.locator('.qv-tree-name', { hasText: new RegExp(`^${name}$`) }) });

export const editor = (page) => page.getByLabel('Markdown source');

/**
 * Waits until the open note has no unsaved edits and no save in flight. The Save button is named
 * "Saving…" while it writes, so waiting for a button named "Save" to go would end before the file
 * is written; its title stays.
 */
export const untilSaved = (page) =>
  // A press takes the tooltip off its button until the pointer leaves; the button is the same one.
  page
    .locator('.qv-viewer-actions button[title="Save (Ctrl+S)"], .qv-viewer-actions button[data-qv-title="Save (Ctrl+S)"]')
    .waitFor({ state: 'detached', timeout: UI_LIMIT_MS });

export async function openNote(page, name) {
  await clickVisible(treeRow(page, name));
  await page.locator('.qv-viewer-title', { hasText: name }).waitFor({ timeout: UI_LIMIT_MS });
}
