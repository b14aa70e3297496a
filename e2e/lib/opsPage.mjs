// The page of the tree-operation tests: a host, a browser and the small workspace of
// e2e/harness/opsWorkspace.tsx on a fresh vault for each case, with the helpers the cases share.
import assert from 'node:assert/strict';
import { access, mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach } from 'node:test';
import { launchBrowser } from './browser.mjs';
import { startHost } from './host.mjs';
import { opsScript } from './opsBundle.mjs';
import { textPdf } from './pdfFixture.mjs';

let browser;
let harness;
/** The current case: its host, page, vault, the outside folder and a scratch folder. */
export const ops = { dir: '', host: null, page: null, vault: '', outside: '', caseNo: 0 };

export const exists = (p) => access(p).then(() => true, () => false);

/** Registers the hooks of a test file; `ops` then holds the current case's page, vault and folders. */
export function useOpsPage() {
before(async () => {
  ops.dir = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-ops-'));
  ops.outside = path.join(ops.dir, 'outside');
  await mkdir(ops.outside);
  const script = path.join(ops.dir, 'dialogs.json');
  await writeFile(script, '[]');
  [ops.host, browser, harness] = await Promise.all([
    startHost({ args: ['--events-from-stdin', '--dialog-script', script] }),
    launchBrowser(),
    opsScript(),
  ]);
  await writeFile(path.join(ops.outside, 'Meeting notes.txt'), 'Agenda and decisions.');
  await writeFile(path.join(ops.outside, 'second.txt'), 'Another text.');
  await writeFile(path.join(ops.outside, 'Road map.md'), '# Road map\n\nQ1 goals.');
  await writeFile(path.join(ops.outside, 'data.json'), '{"a":1}');
  for (const name of ['alpha', 'beta', 'gamma']) await writeFile(path.join(ops.outside, `${name}.pdf`), textPdf([`Report ${name}`, `The ${name} findings are in.`]));
});

after(async () => {
  await browser?.close();
  if (ops.host) assert.deepEqual(await ops.host.stop(), { code: 0, signal: null });
  await rm(ops.dir, { recursive: true, force: true });
});

/** A fresh vault for each case, with two folders and a note. */
beforeEach(async () => {
  ops.caseNo += 1;
  ops.vault = path.join(ops.dir, `ops.vault-${ops.caseNo}`);
  await mkdir(path.join(ops.vault, 'projects'), { recursive: true });
  await mkdir(path.join(ops.vault, 'archive'));
  await writeFile(path.join(ops.vault, 'projects', 'plan.md'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n');
  await ops.page?.close();
  ops.page = await browser.context.newPage();
  await ops.page.goto(ops.host.url, { waitUntil: 'load' });
  await ops.page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
  await ops.page.evaluate(harness);
  await ops.page.evaluate((v) => window.__mountOpsWorkspace(v), ops.vault);
  await row('projects').waitFor({ timeout: 10_000 });
});
}

export const row = (p) => ops.page.locator(`[data-path="${p}"]`);
export const errorLine = () => ops.page.locator('.ops-error').textContent();
export const statusLine = () => ops.page.locator('.ops-status').textContent();
export const menuItems = () => ops.page.getByRole('menuitem').allTextContents();
export const dialogTitle = (id) => ops.page.locator(`#${id}`);
export const untilText = (locator, text) => ops.page.waitForFunction(([sel, t]) => document.querySelector(sel)?.textContent === t, [locator, text], { timeout: 10_000 });

/** A field of a note dialog by the text of its label's heading. */
export const formField = (label) =>
  ops.page.locator('label.qv-form-field', { has: ops.page.locator(`span:text-is("${label}")`) }).locator('input, select, textarea');

export async function openNote(p) {
  await row(p).click();
  await ops.page.locator('.ops-open-path', { hasText: p }).waitFor();
}

/** The centre of a row in physical pixels at the given scale. */
export async function physicalCentre(p, scale) {
  const box = await row(p).boundingBox();
  return { x: (box.x + box.width / 2) * scale, y: (box.y + box.height / 2) * scale };
}

export async function drop(paths, position) {
  await ops.host.control(`drag ${JSON.stringify({ phase: 'drop', paths, position })}`);
}

