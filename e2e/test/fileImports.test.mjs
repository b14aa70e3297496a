// Bringing files into the Files workspace through the loopback host: "Add file…" with the file
// dialog answered during the run, files dropped on the window at a scale factor, the PDF queue
// across a vault change, pasted Markdown files, and the note details dialog's rulings.
import assert from 'node:assert/strict';
import { readFile, readdir, rename } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, makeFolder } from '../lib/filesWorkspace.mjs';
import { editorText } from '../lib/noteEditor.mjs';
import {
  drop,
  errorShown,
  expandFolder,
  formField,
  makeOutsideFiles,
  openNoteAt,
  physicalCentre,
  row,
  saveDialog,
  saveDialogFor,
  statusShown,
  treeStill,
  viewerShows,
  withOpsVault,
} from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-imports-');
let outside = '';
const from = (name) => path.join(outside, name);
const pdfs = (...names) => names.map((n) => from(`${n}.pdf`));

const DATA_FILE_REFUSAL = 'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.';

/** The Files workspace on a fresh vault with the folders "projects" (holding plan.md) and "archive". */
async function onOpsVault(use, more) {
  outside ||= await makeOutsideFiles(scratch.dir);
  await withOpsVault(scratch.dir, use, more);
}

const mdFilesIn = async (dir) => (await readdir(dir)).filter((n) => n.toLowerCase().endsWith('.md')).sort();

describe('bringing files in', () => {
  test('"Add file…": Markdown and text open the save dialog, a PDF its own, a data file is refused', async () => {
    await onOpsVault(async ({ page, host, vault, state }) => {
      const addFile = page.getByRole('button', { name: 'Add file…' });
      await clickVisible(row(page, 'projects'));
      await host.dialogs([{ dialog: 'open', paths: [from('Road map.md')] }]);
      await clickVisible(addFile);
      await saveDialog(page).waitFor();
      assert.equal(await page.getByLabel('Title').inputValue(), 'Road map');
      await page.getByLabel('Category (optional)').selectOption('Finance');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await statusShown(page, 'Saved classified note "Finance/road-map.md".');
      await viewerShows(page, 'Finance/road-map.md');
      assert.match(await readFile(path.join(vault, 'Finance', 'road-map.md'), 'utf8'), /category: Finance[\s\S]*# Road map\n\nQ1 goals\./);
      const asked = (await state()).dialogsAsked.find((d) => d.dialog === 'open').shown;
      assert.equal(asked.title, 'Choose a note file to import');

      await host.dialogs([{ dialog: 'open', paths: [from('Meeting notes.txt')] }]);
      await clickVisible(addFile);
      await saveDialogFor(page, 'Meeting notes');
      assert.equal(await page.getByLabel('Markdown body').inputValue(), 'Agenda and decisions.');
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      await saveDialog(page).waitFor({ state: 'detached' });

      await host.dialogs([{ dialog: 'open', paths: [from('alpha.pdf')] }]);
      await clickVisible(addFile);
      await saveDialogFor(page, 'alpha');
      assert.match(await page.getByLabel('Markdown body').inputValue(), /The alpha findings are in\.[\s\S]*Imported from PDF/);
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      await saveDialog(page).waitFor({ state: 'detached' });

      await host.dialogs([{ dialog: 'open', paths: [from('data.json')] }]);
      await clickVisible(addFile);
      await errorShown(page, DATA_FILE_REFUSAL);
      // Only the one Markdown note was saved; the cancelled text and PDF left nothing behind.
      assert.deepEqual(await mdFilesIn(path.join(vault, 'projects')), ['plan.md']);
      assert.deepEqual(await readdir(path.join(vault, 'Finance')), ['road-map.md']);
    });
  });

  test('"Add file…" keeps a Markdown file\'s own front matter: its values, its key order, its other keys', async () => {
    const own = '---\ntitle: Field notes\ndate: 2025-03-04\nauthor: Ana Li\ntags: [site, survey]\nsource: web\n---\n\n# Field notes\n\nDay one.\n';
    const file = path.join(await makeFolder(scratch.dir, { 'Field notes.md': own }), 'Field notes.md');
    await onOpsVault(async ({ page, host, vault }) => {
      await clickVisible(row(page, 'projects'));
      await host.dialogs([{ dialog: 'open', paths: [file] }]);
      await clickVisible(page.getByRole('button', { name: 'Add file…' }));
      await saveDialogFor(page, 'Field notes');
      assert.equal(await formField(page, 'Date').inputValue(), '2025-03-04');
      const preview = await page.locator('.qv-yaml-preview').textContent();
      // The preview quotes a date text; the note's writer does not.
      assert.equal(preview.replaceAll('"', ''), 'title: Field notes\ndate: 2025-03-04\nauthor: Ana Li\ntags:\n  - site\n  - survey\nsource: web\ntype: note');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await statusShown(page, 'Saved classified note "projects/field-notes.md".');
      assert.equal(
        await readFile(path.join(vault, 'projects', 'field-notes.md'), 'utf8'),
        // One write, by the save itself: the file's keys in its order, then the key the save adds.
        '---\ntitle: Field notes\ndate: 2025-03-04\nauthor: Ana Li\ntags:\n- site\n- survey\nsource: web\ntype: note\n---\n\n# Field notes\n\nDay one.\n',
      );
    });
  });

  test('drops at scale 1.5: two texts, a data file, three PDFs saved then cancelled, and a text with PDFs', async () => {
    await onOpsVault(async ({ page, host, vault }) => {
      await host.scale(1.5);
      const onArchive = await physicalCentre(page, 'archive', 1.5);
      await drop(host, [from('Meeting notes.txt'), from('second.txt')], onArchive);
      await errorShown(page, 'Drop one .txt file at a time so you can set category and tags in Save.');
      await drop(host, [from('data.json')], onArchive);
      await errorShown(page, DATA_FILE_REFUSAL);

      await drop(host, pdfs('alpha', 'beta', 'gamma'), onArchive);
      await saveDialogFor(page, 'alpha');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await saveDialogFor(page, 'beta');
      assert.deepEqual(await readdir(path.join(vault, 'archive')), ['alpha.md'], 'the first PDF went to the folder under the drop');
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      await saveDialog(page).waitFor({ state: 'detached' });

      // A text file with PDFs: the text's dialog first, the PDFs after it closes; none is lost. A
      // queue still holding gamma from the cancelled drop would refuse this drop as busy. The saved
      // note was embedded in the background meanwhile, so the row is found again once all is still.
      await treeStill(page);
      await drop(host, [from('beta.pdf'), from('Meeting notes.txt'), from('gamma.pdf')], await physicalCentre(page, 'archive', 1.5));
      await saveDialogFor(page, 'Meeting notes');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await saveDialogFor(page, 'beta');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await saveDialogFor(page, 'gamma');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await saveDialog(page).waitFor({ state: 'detached' });
      await statusShown(page, 'Saved classified note "archive/gamma.md".');
      assert.deepEqual((await readdir(path.join(vault, 'archive'))).sort(), ['alpha.md', 'beta.md', 'gamma.md', 'meeting-notes.md']);
      assert.match(await readFile(path.join(vault, 'archive', 'meeting-notes.md'), 'utf8'), /Agenda and decisions\./);
      await expandFolder(page, 'archive');
      for (const name of ['alpha.md', 'beta.md', 'gamma.md', 'meeting-notes.md']) await row(page, `archive/${name}`).waitFor();
      assert.deepEqual(await mdFilesIn(vault), [], 'nothing landed at the root');
      await host.scale(1);
    });
  });

  test('a vault change ends the PDF queue: nothing chosen in one vault is saved into the other', async () => {
    const other = await makeFolder(scratch.dir, { 'Other.md': '# Other\n' });
    await onOpsVault(async ({ page, host, vault }) => {
      await drop(host, pdfs('alpha', 'beta'), { x: 5000, y: 5000 });
      await saveDialogFor(page, 'alpha');
      // The vault's folder goes away with alpha's dialog open (a drive unplugged, a folder moved
      // in a file manager); the next listing finds it gone, and the workspace says so and leaves
      // it when the user closes it.
      const moved = `${vault}-moved`;
      await rename(vault, moved);
      await drop(host, pdfs('gamma'), { x: 5000, y: 5000 });
      await page.locator('.qv-workspace-notice', { hasText: `The library folder ${vault} is no longer there.` }).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      await saveDialog(page).waitFor({ state: 'detached' });
      await clickVisible(page.getByRole('button', { name: 'Close library' }));
      await clickVisible(page.getByText('More options'), { timeout: UI_LIMIT_MS });
      await host.dialogs([other]);
      await clickVisible(page.getByRole('button', { name: 'Use a folder that already has your files…' }));
      await row(page, 'Other.md').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await saveDialog(page).count(), 0, 'no dialog of the old queue in the new vault');
      // A queue still holding beta would refuse a new drop as busy; a fresh one opens its first PDF.
      await drop(host, pdfs('gamma'), { x: 5000, y: 5000 });
      await saveDialogFor(page, 'gamma');
      await clickVisible(page.getByRole('button', { name: 'Cancel' }));
      await saveDialog(page).waitFor({ state: 'detached' });
      assert.deepEqual(await mdFilesIn(other), ['Other.md']);
      assert.deepEqual(await mdFilesIn(moved), []);
    });
  });

  test('two .md files pasted outside a text field are imported; pasted into the editor they are not', async () => {
    await onOpsVault(async ({ page, vault }) => {
      const paste = (selector) =>
        page.evaluate((sel) => {
          const data = new DataTransfer();
          data.items.add(new File(['# One\n'], 'one.md', { type: 'text/markdown' }));
          data.items.add(new File(['# Two\n'], 'Two.MD', { type: 'text/markdown' }));
          const target = sel ? document.querySelector(sel) : document.body;
          target.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
        }, selector);
      await openNoteAt(page, 'projects/plan.md');
      await clickVisible(page.getByRole('button', { name: 'Source' }));
      await paste('.cm-content[aria-label="Markdown source"]');
      await paste(null);
      // Had the editor's paste been imported too, this one would find both names taken.
      await statusShown(page, 'Pasted 2 Markdown files from clipboard.');
      assert.deepEqual((await readdir(path.join(vault, 'projects'))).sort(), ['Two.MD', 'one.md', 'plan.md'].sort());
      assert.equal(await readFile(path.join(vault, 'projects', 'Two.MD'), 'utf8'), '# Two\n');
      assert.equal(await editorText(page), '# Plan\n\nFirst line.\n', 'the editor took nothing in');
      await row(page, 'projects/one.md').waitFor();
    });
  });
});

describe('note details', () => {
  test('an unquoted date stays, a custom type is sent unchanged, and "No category" removes the category', async () => {
    const runbook = '---\ntitle: Runbook\ntype: Master\ncategory: Ops\ndate: 2024-01-05\n---\n\n# Runbook\n';
    await onOpsVault(
      async ({ page, vault }) => {
        await openNoteAt(page, 'Ops/runbook.md');
        await clickVisible(page.getByRole('button', { name: 'Edit details…' }));
        assert.equal(await formField(page, 'Date').inputValue(), '2024-01-05');
        assert.equal(await formField(page, 'Type').inputValue(), 'Master');
        await page.getByLabel('Category (optional)').selectOption('');
        await clickVisible(page.getByRole('button', { name: 'Save file details' }));
        await statusShown(page, 'File details saved.');
        // Without a category folder the note stays where it was.
        const written = await readFile(path.join(vault, 'Ops', 'runbook.md'), 'utf8');
        assert.match(written, /date: "?2024-01-05"?/);
        assert.match(written, /type: Master/);
        assert.doesNotMatch(written, /category:/);
        assert.match(written, /\n# Runbook\n$/);
        await viewerShows(page, 'Ops/runbook.md');
      },
      { 'Ops/runbook.md': runbook },
    );
  });
});
