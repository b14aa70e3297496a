// Bringing files in and the note details in the loopback host's page: "Add file…", drops at a
// scale factor, the PDF queue, pasted files and the details rulings (e2e/lib/opsPage.mjs).
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import {
  dialogTitle, drop, errorLine, exists, formField, menuItems, openNote, ops, physicalCentre, row, untilText, useOpsPage,
} from '../lib/opsPage.mjs';

useOpsPage();

describe('bringing files in', () => {
  test('"Add file…": Markdown and text open the save dialog, a PDF its own, a data file is refused', async () => {
    await row('projects').click();
    await ops.host.dialogs([{ dialog: 'open', paths: [path.join(ops.outside, 'Road map.md')] }]);
    await ops.page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await ops.page.getByLabel('Title').inputValue(), 'Road map');
    await ops.page.getByLabel('Category (optional)').selectOption('Finance');
    await ops.page.getByRole('button', { name: 'Save file' }).click();
    await ops.page.locator('.ops-status', { hasText: 'Saved classified note' }).waitFor();
    assert.match(await readFile(path.join(ops.vault, 'Finance', 'road-map.md'), 'utf8'), /category: Finance/);

    await ops.host.dialogs([{ dialog: 'open', paths: [path.join(ops.outside, 'Meeting notes.txt')] }]);
    await ops.page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await ops.page.getByLabel('Title').inputValue(), 'Meeting notes');
    assert.equal(await ops.page.getByLabel('Markdown body').inputValue(), 'Agenda and decisions.');
    await ops.page.getByRole('button', { name: 'Cancel' }).click();

    await ops.host.dialogs([{ dialog: 'open', paths: [path.join(ops.outside, 'alpha.pdf')] }]);
    await ops.page.getByRole('button', { name: 'Add file…' }).click();
    await dialogTitle('save-classified-title').waitFor();
    assert.equal(await ops.page.getByLabel('Title').inputValue(), 'alpha');
    assert.match(await ops.page.getByLabel('Markdown body').inputValue(), /The alpha findings are in\.[\s\S]*Imported from PDF/);
    await ops.page.getByRole('button', { name: 'Cancel' }).click();

    await ops.host.dialogs([{ dialog: 'open', paths: [path.join(ops.outside, 'data.json')] }]);
    await ops.page.getByRole('button', { name: 'Add file…' }).click();
    await untilText(
      '.ops-error',
      'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.',
    );
  });

  test('drops at scale 1.5: two texts, a data file, three PDFs saved then cancelled, and a text with PDFs', async () => {
    await ops.host.scale(1.5);
    const onArchive = await physicalCentre('archive', 1.5);
    await drop([path.join(ops.outside, 'Meeting notes.txt'), path.join(ops.outside, 'second.txt')], onArchive);
    await untilText('.ops-error', 'Drop one .txt file at a time so you can set category and tags in Save.');
    await drop([path.join(ops.outside, 'data.json')], onArchive);
    await untilText(
      '.ops-error',
      'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.',
    );

    await drop(['alpha', 'beta', 'gamma'].map((n) => path.join(ops.outside, `${n}.pdf`)), onArchive);
    await ops.page.waitForFunction(() => document.querySelector('input[value="alpha"]'), null, { timeout: 10_000 });
    await ops.page.getByRole('button', { name: 'Save file' }).click();
    await ops.page.waitForFunction(() => document.querySelector('input[value="beta"]'), null, { timeout: 10_000 });
    assert.ok(await exists(path.join(ops.vault, 'archive', 'alpha.md')), 'the first PDF went to the folder under the drop');
    await ops.page.getByRole('button', { name: 'Cancel' }).click();
    await ops.page.waitForTimeout(300);
    assert.equal(await dialogTitle('save-classified-title').count(), 0, 'cancelling drops the third PDF');

    // A text file with PDFs: the text's dialog first, the PDFs after it closes; none is lost.
    await drop([path.join(ops.outside, 'beta.pdf'), path.join(ops.outside, 'Meeting notes.txt'), path.join(ops.outside, 'gamma.pdf')], onArchive);
    await ops.page.waitForFunction(() => document.querySelector('input[value="Meeting notes"]'), null, { timeout: 10_000 });
    await ops.page.getByRole('button', { name: 'Save file' }).click();
    await ops.page.waitForFunction(() => document.querySelector('input[value="beta"]'), null, { timeout: 10_000 });
    await ops.page.getByRole('button', { name: 'Save file' }).click();
    await ops.page.waitForFunction(() => document.querySelector('input[value="gamma"]'), null, { timeout: 10_000 });
    await ops.page.getByRole('button', { name: 'Save file' }).click();
    await ops.page.waitForFunction(() => !document.querySelector('#save-classified-title'), null, { timeout: 10_000 });
    assert.deepEqual((await readdir(path.join(ops.vault, 'archive'))).sort(), ['alpha.md', 'beta.md', 'gamma.md', 'meeting-notes.md']);
    await ops.host.scale(1);
  });

  test('a vault change ends the PDF queue: nothing chosen in one vault is saved into the other', async () => {
    const other = path.join(ops.dir, `other-${ops.caseNo}`);
    await mkdir(other);
    await drop(['alpha', 'beta'].map((n) => path.join(ops.outside, `${n}.pdf`)), { x: 5000, y: 5000 });
    await ops.page.waitForFunction(() => document.querySelector('input[value="alpha"]'), null, { timeout: 10_000 });
    await ops.page.evaluate((v) => window.__opsWorkspace.setVaultRoot(v), other);
    await ops.page.waitForFunction(() => !document.querySelector('#save-classified-title'), null, { timeout: 10_000 });
    await ops.page.waitForTimeout(300);
    assert.equal(await dialogTitle('save-classified-title').count(), 0);
    assert.deepEqual((await readdir(other)).filter((n) => n.endsWith('.md')), []);
  });

  test('two .md files pasted outside a text field are imported; pasted into the editor they are not', async () => {
    await row('projects').click();
    const paste = (selector) =>
      ops.page.evaluate((sel) => {
        const data = new DataTransfer();
        data.items.add(new File(['# One\n'], 'one.md', { type: 'text/markdown' }));
        data.items.add(new File(['# Two\n'], 'Two.MD', { type: 'text/markdown' }));
        const target = sel ? document.querySelector(sel) : document.body;
        target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }, selector);
    await openNote('projects/plan.md');
    await paste('textarea[aria-label="Note text"]');
    await ops.page.waitForTimeout(300);
    assert.deepEqual((await readdir(path.join(ops.vault, 'projects'))).sort(), ['plan.md']);
    await paste(null);
    await untilText('.ops-status', 'Pasted 2 Markdown files from clipboard.');
    assert.deepEqual((await readdir(path.join(ops.vault, 'projects'))).sort(), ['Two.MD', 'one.md', 'plan.md'].sort());
  });
});

describe('note details', () => {
  test('an unquoted date stays, a custom type is sent unchanged, and "No category" removes the category', async () => {
    await mkdir(path.join(ops.vault, 'Ops'));
    await writeFile(path.join(ops.vault, 'Ops', 'runbook.md'), '---\ntitle: Runbook\ntype: Master\ncategory: Ops\ndate: 2024-01-05\n---\n\n# Runbook\n');
    await ops.page.evaluate((v) => window.__mountOpsWorkspace(v), ops.vault);
    await row('Ops/runbook.md').waitFor();
    await openNote('Ops/runbook.md');
    await ops.page.getByRole('button', { name: 'File details' }).click();
    assert.equal(await formField('Date').inputValue(), '2024-01-05');
    assert.equal(await formField('Type').inputValue(), 'Master');
    await ops.page.getByLabel('Category (optional)').selectOption('');
    await ops.page.getByRole('button', { name: 'Save file details' }).click();
    await untilText('.ops-status', 'File details saved.');
    // Without a category folder the note stays where it was.
    const written = await readFile(path.join(ops.vault, 'Ops', 'runbook.md'), 'utf8');
    assert.match(written, /date: "?2024-01-05"?/);
    assert.match(written, /type: Master/);
    assert.doesNotMatch(written, /category:/);
  });
});
