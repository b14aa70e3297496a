// The tree operations, the imports and the note dialogs in the loopback host's page: the real
// operations hook and dialogs in a small workspace (e2e/harness/opsWorkspace.tsx) over a vault the
// test writes, with dialog answers, the scale factor and file drops sent to the host during the run.
import assert from 'node:assert/strict';
import { access, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, beforeEach, describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { opsScript } from '../lib/opsBundle.mjs';
import { textPdf } from '../lib/pdfFixture.mjs';

let dir;
let host;
let browser;
let harness;
let page;
let vault;
let outside;
let caseNo = 0;

const exists = (p) => access(p).then(() => true, () => false);

before(async () => {
  dir = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-ops-'));
  outside = path.join(dir, 'outside');
  await mkdir(outside);
  const script = path.join(dir, 'dialogs.json');
  await writeFile(script, '[]');
  [host, browser, harness] = await Promise.all([
    startHost({ args: ['--events-from-stdin', '--dialog-script', script] }),
    launchBrowser(),
    opsScript(),
  ]);
  await writeFile(path.join(outside, 'Meeting notes.txt'), 'Agenda and decisions.');
  await writeFile(path.join(outside, 'second.txt'), 'Another text.');
  await writeFile(path.join(outside, 'Road map.md'), '# Road map\n\nQ1 goals.');
  await writeFile(path.join(outside, 'data.json'), '{"a":1}');
  for (const name of ['alpha', 'beta', 'gamma']) await writeFile(path.join(outside, `${name}.pdf`), textPdf([`Report ${name}`, `The ${name} findings are in.`]));
});

after(async () => {
  await browser?.close();
  if (host) assert.deepEqual(await host.stop(), { code: 0, signal: null });
  await rm(dir, { recursive: true, force: true });
});

/** A fresh vault for each case, with two folders and a note. */
beforeEach(async () => {
  caseNo += 1;
  vault = path.join(dir, `vault-${caseNo}`);
  await mkdir(path.join(vault, 'projects'), { recursive: true });
  await mkdir(path.join(vault, 'archive'));
  await writeFile(path.join(vault, 'projects', 'plan.md'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n');
  await page?.close();
  page = await browser.context.newPage();
  await page.goto(host.url, { waitUntil: 'load' });
  await page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
  await page.evaluate(harness);
  await page.evaluate((v) => window.__mountOpsWorkspace(v), vault);
  await row('projects').waitFor({ timeout: 10_000 });
});

const row = (p) => page.locator(`[data-path="${p}"]`);
const errorLine = () => page.locator('.ops-error').textContent();
const statusLine = () => page.locator('.ops-status').textContent();
const menuItems = () => page.getByRole('menuitem').allTextContents();
const dialogTitle = (id) => page.locator(`#${id}`);
const untilText = (locator, text) => page.waitForFunction(([sel, t]) => document.querySelector(sel)?.textContent === t, [locator, text], { timeout: 10_000 });

/** A field of a note dialog by the text of its label's heading. */
const formField = (label) =>
  page.locator('label.qv-form-field', { has: page.locator(`span:text-is("${label}")`) }).locator('input, select, textarea');

async function openNote(p) {
  await row(p).click();
  await page.locator('.ops-open-path', { hasText: p }).waitFor();
}

/** The centre of a row in physical pixels at the given scale. */
async function physicalCentre(p, scale) {
  const box = await row(p).boundingBox();
  return { x: (box.x + box.width / 2) * scale, y: (box.y + box.height / 2) * scale };
}

async function drop(paths, position) {
  await host.control(`drag ${JSON.stringify({ phase: 'drop', paths, position })}`);
}

describe('the context menu', () => {
  test('the background offers only a new sub-folder; an empty name stays; the folder lands at the root', async () => {
    await page.locator('.ops-tree').click({ button: 'right', position: { x: 100, y: 300 } });
    assert.deepEqual(await menuItems(), ['Create sub-folder…']);
    await page.getByRole('menuitem', { name: 'Create sub-folder…' }).click();
    const name = page.getByLabel('Name', { exact: true });
    assert.equal(await name.inputValue(), 'New folder');
    await name.fill('   ');
    await page.getByRole('button', { name: 'Create folder' }).click();
    assert.equal(await errorLine(), 'Folder name is empty.');
    assert.equal(await dialogTitle('new-folder-title').count(), 1);
    await name.fill('Ideas');
    await page.getByRole('button', { name: 'Create folder' }).click();
    await row('Ideas').waitFor();
    assert.ok(await exists(path.join(vault, 'Ideas')));
  });

  test('delete: a folder with a note is refused with only OK; an empty folder is deleted after the question', async () => {
    await row('projects').click({ button: 'right' });
    assert.deepEqual(await menuItems(), ['Rename…', 'Delete…', 'Create sub-folder…']);
    await page.getByRole('menuitem', { name: 'Delete…' }).click();
    assert.equal(await dialogTitle('delete-title').textContent(), 'Cannot delete folder');
    assert.deepEqual(await page.locator('.qv-form-dialog-footer button').allTextContents(), ['OK']);
    await page.getByRole('button', { name: 'OK' }).click();
    await row('archive').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Delete…' }).click();
    assert.equal(await page.locator('.qv-form-dialog-body').textContent(), 'Delete empty folder "archive"?');
    await page.getByRole('button', { name: 'Delete' }).click();
    await untilText('.ops-status', 'Deleted folder "archive".');
    assert.equal(await exists(path.join(vault, 'archive')), false);
  });

  test('renaming the open note\'s folder, then saving, leaves no old folder and no second copy', async () => {
    await openNote('projects/plan.md');
    await page.getByLabel('Note text').fill('---\ntitle: Plan\n---\n\n# Plan\n\nEdited before the rename.\n');
    await row('projects').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename…' }).click();
    await page.getByLabel('Name', { exact: true }).fill('work');
    await page.getByRole('button', { name: 'Rename' }).click();
    await untilText('.ops-status', 'Renamed to "work".');
    assert.equal(await page.locator('.ops-open-path').textContent(), 'work/plan.md');
    await page.getByRole('button', { name: 'Save note' }).click();
    await untilText('.ops-status', 'Saved.');
    assert.equal(await exists(path.join(vault, 'projects')), false);
    assert.match(await readFile(path.join(vault, 'work', 'plan.md'), 'utf8'), /Edited before the rename\./);
  });

  test('renaming the open note offers its title; "Update title" with a very long unsaved edit asks first', async () => {
    await openNote('projects/plan.md');
    const long = `---\ntitle: Plan\n---\n\n${'x'.repeat(100_001)}`;
    await page.getByLabel('Note text').fill(long);
    await row('projects/plan.md').click({ button: 'right' });
    await page.getByRole('menuitem', { name: 'Rename…' }).click();
    await page.getByLabel('Name', { exact: true }).fill('road-map.md');
    await page.getByRole('button', { name: 'Rename' }).click();
    const offer = page.getByRole('region', { name: 'File name change' });
    await offer.waitFor();
    assert.match(await offer.textContent(), /Suggested title: road map/);
    await page.getByRole('button', { name: 'Update title' }).click();
    assert.equal(await dialogTitle('vault-intake-notice-title').textContent(), 'Large note');
    await page.getByRole('button', { name: 'Cancel' }).click();
    assert.match(await readFile(path.join(vault, 'projects', 'road-map.md'), 'utf8'), /^---\ntitle: Plan\n/);
    await page.getByRole('button', { name: 'Not now' }).click();
    assert.equal(await offer.count(), 0);
  });
});

describe('drag-move with the mouse', () => {
  test('5 pixels opens the note; 6 pixels moves it into the folder under the pointer', async () => {
    const box = await row('projects/plan.md').boundingBox();
    const [x, y] = [box.x + 20, box.y + box.height / 2];
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x + 5, y);
    await page.mouse.up();
    await page.locator('.ops-open-path', { hasText: 'projects/plan.md' }).waitFor();
    const target = await row('archive').boundingBox();
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x, y + 6);
    await page.mouse.move(target.x + 20, target.y + target.height / 2, { steps: 4 });
    assert.equal(await row('archive').getAttribute('class'), ' qv-tree-drop-target');
    await page.mouse.up();
    await untilText('.ops-status', 'Moved to "archive/plan.md".');
    assert.ok(await exists(path.join(vault, 'archive', 'plan.md')));
    assert.equal(await page.locator('.ops-open-path').textContent(), 'archive/plan.md');
  });
});

describe('bringing files in', () => {
  test('"Add file…": Markdown and text open the save dialog, a PDF its own, a data file is refused', async () => {
    await row('projects').click();
    await host.dialogs([{ dialog: 'open', paths: [path.join(outside, 'Road map.md')] }]);
    await page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await page.getByLabel('Title').inputValue(), 'Road map');
    await page.getByLabel('Category (optional)').selectOption('Finance');
    await page.getByRole('button', { name: 'Save file' }).click();
    await page.locator('.ops-status', { hasText: 'Saved classified note' }).waitFor();
    assert.match(await readFile(path.join(vault, 'Finance', 'road-map.md'), 'utf8'), /category: Finance/);

    await host.dialogs([{ dialog: 'open', paths: [path.join(outside, 'Meeting notes.txt')] }]);
    await page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await page.getByLabel('Title').inputValue(), 'Meeting notes');
    assert.equal(await page.getByLabel('Markdown body').inputValue(), 'Agenda and decisions.');
    await page.getByRole('button', { name: 'Cancel' }).click();

    await host.dialogs([{ dialog: 'open', paths: [path.join(outside, 'alpha.pdf')] }]);
    await page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await page.getByLabel('Title').inputValue(), 'alpha');
    assert.match(await page.getByLabel('Markdown body').inputValue(), /The alpha findings are in\.[\s\S]*Imported from PDF/);
    await page.getByRole('button', { name: 'Cancel' }).click();

    await host.dialogs([{ dialog: 'open', paths: [path.join(outside, 'data.json')] }]);
    await page.getByRole('button', { name: 'Add file…' }).click();
    await untilText(
      '.ops-error',
      'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.',
    );
  });

  test('drops at scale 1.5: two texts, a data file, three PDFs saved then cancelled, and a text with PDFs', async () => {
    await host.scale(1.5);
    const onArchive = await physicalCentre('archive', 1.5);
    await drop([path.join(outside, 'Meeting notes.txt'), path.join(outside, 'second.txt')], onArchive);
    await untilText('.ops-error', 'Drop one .txt file at a time so you can set category and tags in Save.');
    await drop([path.join(outside, 'data.json')], onArchive);
    await untilText(
      '.ops-error',
      'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.',
    );

    await drop(['alpha', 'beta', 'gamma'].map((n) => path.join(outside, `${n}.pdf`)), onArchive);
    await page.waitForFunction(() => document.querySelector('input[value="alpha"]'), null, { timeout: 10_000 });
    await page.getByRole('button', { name: 'Save file' }).click();
    await page.waitForFunction(() => document.querySelector('input[value="beta"]'), null, { timeout: 10_000 });
    assert.ok(await exists(path.join(vault, 'archive', 'alpha.md')), 'the first PDF went to the folder under the drop');
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.waitForTimeout(300);
    assert.equal(await dialogTitle('save-classified-title').count(), 0, 'cancelling drops the third PDF');

    // A text file with PDFs: the text's dialog first, the PDFs after it closes; none is lost.
    await drop([path.join(outside, 'beta.pdf'), path.join(outside, 'Meeting notes.txt'), path.join(outside, 'gamma.pdf')], onArchive);
    await page.waitForFunction(() => document.querySelector('input[value="Meeting notes"]'), null, { timeout: 10_000 });
    await page.getByRole('button', { name: 'Save file' }).click();
    await page.waitForFunction(() => document.querySelector('input[value="beta"]'), null, { timeout: 10_000 });
    await page.getByRole('button', { name: 'Save file' }).click();
    await page.waitForFunction(() => document.querySelector('input[value="gamma"]'), null, { timeout: 10_000 });
    await page.getByRole('button', { name: 'Save file' }).click();
    await page.waitForFunction(() => !document.querySelector('#save-classified-title'), null, { timeout: 10_000 });
    assert.deepEqual((await readdir(path.join(vault, 'archive'))).sort(), ['alpha.md', 'beta.md', 'gamma.md', 'meeting-notes.md']);
    await host.scale(1);
  });

  test('a vault change ends the PDF queue: nothing chosen in one vault is saved into the other', async () => {
    const other = path.join(dir, `other-${caseNo}`);
    await mkdir(other);
    await drop(['alpha', 'beta'].map((n) => path.join(outside, `${n}.pdf`)), { x: 5000, y: 5000 });
    await page.waitForFunction(() => document.querySelector('input[value="alpha"]'), null, { timeout: 10_000 });
    await page.evaluate((v) => window.__opsWorkspace.setVaultRoot(v), other);
    await page.waitForFunction(() => !document.querySelector('#save-classified-title'), null, { timeout: 10_000 });
    await page.waitForTimeout(300);
    assert.equal(await dialogTitle('save-classified-title').count(), 0);
    assert.deepEqual((await readdir(other)).filter((n) => n.endsWith('.md')), []);
  });

  test('two .md files pasted outside a text field are imported; pasted into the editor they are not', async () => {
    await row('projects').click();
    const paste = (selector) =>
      page.evaluate((sel) => {
        const data = new DataTransfer();
        data.items.add(new File(['# One\n'], 'one.md', { type: 'text/markdown' }));
        data.items.add(new File(['# Two\n'], 'Two.MD', { type: 'text/markdown' }));
        const target = sel ? document.querySelector(sel) : document.body;
        target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, selector);
    await openNote('projects/plan.md');
    await paste('textarea[aria-label="Note text"]');
    await page.waitForTimeout(300);
    assert.deepEqual((await readdir(path.join(vault, 'projects'))).sort(), ['plan.md']);
    await paste(null);
    await untilText('.ops-status', 'Pasted 2 Markdown files from clipboard.');
    assert.deepEqual((await readdir(path.join(vault, 'projects'))).sort(), ['Two.MD', 'one.md', 'plan.md'].sort());
  });
});

describe('note details', () => {
  test('an unquoted date stays, a custom type is sent unchanged, and "No category" removes the category', async () => {
    await mkdir(path.join(vault, 'Ops'));
    await writeFile(path.join(vault, 'Ops', 'runbook.md'), '---\ntitle: Runbook\ntype: Master\ncategory: Ops\ndate: 2024-01-05\n---\n\n# Runbook\n');
    await page.evaluate((v) => window.__mountOpsWorkspace(v), vault);
    await row('Ops/runbook.md').waitFor();
    await openNote('Ops/runbook.md');
    await page.getByRole('button', { name: 'File details' }).click();
    assert.equal(await formField('Date').inputValue(), '2024-01-05');
    assert.equal(await formField('Type').inputValue(), 'Master');
    await page.getByLabel('Category (optional)').selectOption('');
    await page.getByRole('button', { name: 'Save file details' }).click();
    await untilText('.ops-status', 'File details saved.');
    // Without a category folder the note stays where it was.
    const written = await readFile(path.join(vault, 'Ops', 'runbook.md'), 'utf8');
    assert.match(written, /date: "?2024-01-05"?/);
    assert.match(written, /type: Master/);
    assert.doesNotMatch(written, /category:/);
  });
});
