// What the browser tests of the Files operations share: the small vault each case starts with,
// files outside it to bring in, and the workspace's tree rows, message lines and dialogs as a user
// finds them. Files dropped on the window arrive as the host's drag events, in physical pixels.
import { access, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { UI_LIMIT_MS, makeFolder, withWorkspace } from './filesWorkspace.mjs';
import { textPdf } from './pdfFixture.mjs';
import { clickVisible } from './visibleClick.mjs';

export const exists = (p) =>
  access(p).then(
    () => true,
    () => false,
  );

/** Files outside any vault, as a user's download folder would hold them. */
export async function makeOutsideFiles(dir) {
  const outside = path.join(dir, 'outside');
  await mkdir(outside, { recursive: true });
  await writeFile(path.join(outside, 'Meeting notes.txt'), 'Agenda and decisions.');
  await writeFile(path.join(outside, 'second.txt'), 'Another text.');
  await writeFile(path.join(outside, 'Road map.md'), '# Road map\n\nQ1 goals.');
  await writeFile(path.join(outside, 'data.json'), '{"a":1}');
  for (const name of ['alpha', 'beta', 'gamma'])
    await writeFile(path.join(outside, `${name}.pdf`), textPdf([`Report ${name}`, `The ${name} findings are in.`]));
  return outside;
}

/** A vault with two folders and a note in one of them, plus `more` ({relative path: text}). */
export async function makeOpsVault(parent, more = {}) {
  const vault = await makeFolder(parent, { 'projects/plan.md': '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n', ...more });
  await mkdir(path.join(vault, 'archive'), { recursive: true });
  return vault;
}

/**
 * The Files workspace on a fresh vault from `makeOpsVault` (plus `more`), with the page's start
 * settled so that rows stay where a case aims at them: these tests run no update server and no
 * model host, so the automatic update check reports its failure above the workspace a moment after
 * start, which moves every row, and the background embedding of the vault's notes shows its
 * progress line under the tree until the model is found missing; the report is closed and the line
 * waited out.
 * `workspace` goes to `withWorkspace` (`person`, `beforePage`).
 */
export async function withOpsVault(parent, use, more = {}, workspace = {}) {
  const vault = await makeOpsVault(parent, more);
  let modelMissing;
  const onPage = (page) => {
    modelMissing = page.waitForEvent('requestfailed', { predicate: (r) => r.url().startsWith(`${MODEL_HOST}/`), timeout: 4 * UI_LIMIT_MS });
  };
  await withWorkspace({ ...workspace, storage: { 'quillstack.saveFolderRoot': vault }, onPage }, async (ws) => {
    const { page } = ws;
    await row(page, 'projects').waitFor({ timeout: UI_LIMIT_MS });
    const alert = page.locator('.update-banner[role=alert]');
    await alert.waitFor({ timeout: UI_LIMIT_MS });
    await clickVisible(page.getByRole('button', { name: 'Dismiss update error' }));
    await alert.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
    await modelMissing;
    await treeStill(page);
    await use({ ...ws, vault });
  });
}

const MODEL_HOST = 'http://127.0.0.1:47814';

/** Waits until nothing above the tree is coming or going: no progress line, rows still for a while. */
export async function treeStill(page) {
  await page.waitForFunction(
    () =>
      new Promise((resolve) => {
        const top = () => (document.querySelector('.qv-index-progress') ? NaN : document.querySelector('.qv-tree')?.getBoundingClientRect().top);
        const before = top();
        setTimeout(() => requestAnimationFrame(() => resolve(Number.isFinite(before) && top() === before)), 300);
      }),
    null,
    { timeout: UI_LIMIT_MS },
  );
}

/** The tree row of a vault-relative path. */
export const row = (page, p) => page.locator(`.qv-tree-row[data-entry-path="${p}"]`);

const exactly = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);

/** Waits until the status line shows `text` (it clears itself after a few seconds). */
export const statusShown = (page, text) =>
  page
    .locator('.qv-message-status')
    .filter({ hasText: exactly(text) })
    .waitFor({ timeout: UI_LIMIT_MS });

/** Waits until the error line shows `text`. */
export const errorShown = (page, text) =>
  page
    .locator('.qv-message-error > span')
    .filter({ hasText: exactly(text) })
    .waitFor({ timeout: UI_LIMIT_MS });

export const errorLine = (page) => page.locator('.qv-message-error > span').textContent();
export const menuItems = (page) => page.getByRole('menuitem').allTextContents();
export const dialogTitle = (page, id) => page.locator(`#${id}`);
export const saveDialog = (page) => dialogTitle(page, 'save-classified-title');

/** Waits until the save dialog is open with `title` in its title field. */
export const saveDialogFor = (page, title) =>
  page.waitForFunction((t) => document.querySelector('#save-classified-title') && document.querySelector(`input[value="${t}"]`), title, {
    timeout: UI_LIMIT_MS,
  });

/** A field of a note dialog by the text of its label's heading. */
export const formField = (page, label) =>
  page.locator('label.qv-form-field', { has: page.locator(`span:text-is("${label}")`) }).locator('input, select, textarea');

/** Opens the folder's row in the tree unless it is open already. */
export async function expandFolder(page, folder) {
  const item = page.locator('li[role="treeitem"]', { has: row(page, folder) });
  if ((await item.getAttribute('aria-expanded')) !== 'true') await clickVisible(row(page, folder));
  await page.waitForFunction(
    (f) => document.querySelector(`.qv-tree-row[data-entry-path="${f}"]`)?.closest('li')?.getAttribute('aria-expanded') === 'true',
    folder,
    { timeout: UI_LIMIT_MS },
  );
}

/** Opens a note from the tree, its folders first, and waits for the viewer to show it. */
export async function openNoteAt(page, p) {
  const parts = p.split('/');
  for (let i = 1; i < parts.length; i++) await expandFolder(page, parts.slice(0, i).join('/'));
  await clickVisible(row(page, p));
  await viewerShows(page, p);
}

/** Waits until the viewer shows the note at `p` (its name as the title, its folder path under it). */
export async function viewerShows(page, p) {
  await page.waitForFunction(
    (want) => {
      const title = document.querySelector('.qv-viewer-title')?.textContent;
      const dir = document.querySelector('.qv-viewer-path')?.textContent ?? null;
      return title === want.slice(want.lastIndexOf('/') + 1) && dir === (want.includes('/') ? want : null);
    },
    p,
    { timeout: UI_LIMIT_MS },
  );
}

/** The centre of a row in physical pixels at the given scale. */
export async function physicalCentre(page, p, scale) {
  const box = await row(page, p).boundingBox();
  return { x: (box.x + box.width / 2) * scale, y: (box.y + box.height / 2) * scale };
}

/** Files dropped on the window from the operating system, at a point in physical pixels. */
export async function drop(host, paths, position) {
  await host.control(`drag ${JSON.stringify({ phase: 'drop', paths, position })}`);
}
