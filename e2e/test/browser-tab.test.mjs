// The loopback host as a person uses it in Chromium, with no dialog script: every question and
// chooser shows in the page and is answered there, files dropped on the page import by their
// content (a PDF's bytes go to the host), and a tab closed with unsaved edits asks first.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, editor } from '../lib/filesWorkspace.mjs';
import { editorText } from '../lib/noteEditor.mjs';
import { openNoteAt, row, statusShown, viewerShows, withOpsVault } from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';
import { textPdf } from '../lib/pdfFixture.mjs';

const run = promisify(execFile);
const scratch = useScratch('qs-e2e-tab-');

/** The Files workspace of a host started as a person starts it, with `documents` in ~/Documents. */
async function asPerson(use, { documents = {}, more = {} } = {}) {
  const beforePage = async (host) => {
    const folder = path.join(host.home, 'Documents');
    await mkdir(folder, { recursive: true });
    for (const [name, text] of Object.entries(documents)) {
      await mkdir(path.dirname(path.join(folder, name)), { recursive: true });
      await writeFile(path.join(folder, name), text);
    }
  };
  await withOpsVault(scratch.dir, use, { 'projects/other.md': '# Other\n\nSecond note.\n', ...more }, { person: true, beforePage });
}

const pageDialog = (page) => page.getByRole('dialog', { name: /./ }).filter({ has: page.locator('.page-dialog-buttons') });
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

async function editPlan(page) {
  await openNoteAt(page, 'projects/plan.md');
  await clickVisible(page.getByRole('button', { name: 'Source' }));
  await clickVisible(editor(page));
  await page.keyboard.press('Control+End');
  await page.keyboard.type('\nAn unsaved line.');
}

describe('the loopback host used by a person', () => {
  test('the discard question shows in the page; Cancel and Escape keep the edit, Ok leaves it', async () => {
    await asPerson(async ({ page, state }) => {
      assert.equal(await page.getByRole('button', { name: 'Minimize window' }).count(), 0, 'a tab has its own window buttons');
      await editPlan(page);
      for (const refuse of ['Cancel', 'Escape']) {
        await clickVisible(row(page, 'projects/other.md'));
        const dialog = pageDialog(page);
        await dialog.waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await dialog.locator('#page-dialog-text').textContent(), 'Discard unsaved changes to this file?');
        assert.deepEqual(await dialog.locator('.page-dialog-buttons button').allTextContents(), ['Ok', 'Cancel']);
        // Focus stays inside: Tab goes round the two buttons.
        for (let i = 0; i < 3; i++) await page.keyboard.press('Tab');
        assert.ok(await dialog.evaluate((d) => d.contains(document.activeElement)), 'focus kept inside');
        if (refuse === 'Escape') await page.keyboard.press('Escape');
        else await clickVisible(button(dialog, 'Cancel'));
        await dialog.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        await viewerShows(page, 'projects/plan.md');
        assert.match(await editorText(page), /An unsaved line\.$/);
      }
      await clickVisible(row(page, 'projects/other.md'));
      await clickVisible(button(pageDialog(page), 'Ok'));
      await viewerShows(page, 'projects/other.md');
      const asked = (await state()).dialogsAsked.filter((d) => d.dialog === 'message');
      assert.equal(asked.length, 3);
      assert.equal((await state()).scriptFaults.length, 0);
    });
  });

  test('"Add file…" picks a note in the in-page chooser, which lists only what its filter lets through', async () => {
    await asPerson(
      async ({ page, vault }) => {
        await clickVisible(row(page, 'projects'));
        await clickVisible(page.getByRole('button', { name: 'Add file…' }));
        const chooser = page.getByRole('dialog', { name: 'Choose a note file to import' });
        await chooser.waitFor({ timeout: UI_LIMIT_MS });
        const entries = chooser.getByRole('list', { name: 'Folder contents' }).getByRole('button');
        await entries.first().waitFor({ timeout: UI_LIMIT_MS });
        assert.deepEqual(await entries.allTextContents(), ['Letters', 'Road map.md']);
        await clickVisible(button(chooser, 'Road map.md'));
        await clickVisible(button(chooser, 'Open'));
        await page.locator('#save-classified-title').waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await page.getByLabel('Title').inputValue(), 'Road map');
        await clickVisible(page.getByRole('button', { name: 'Save file' }));
        await statusShown(page, 'Saved classified note "projects/road-map.md".');
        assert.match(await readFile(path.join(vault, 'projects', 'road-map.md'), 'utf8'), /# Road map\n\nQ1 goals\./);
      },
      { documents: { 'Road map.md': '# Road map\n\nQ1 goals.', 'data.json': '{"a":1}', 'Letters/.keep': '' } },
    );
  });

  test('"Save PDF as…" saves through the in-page chooser, asking before it replaces a file', async () => {
    await asPerson(async ({ page, host, state }) => {
      await openNoteAt(page, 'projects/plan.md');
      const pdf = path.join(host.home, 'Documents', 'plan.pdf');
      for (const replace of [false, true]) {
        await clickVisible(page.getByRole('button', { name: 'Save PDF as…' }));
        const chooser = page.getByRole('dialog', { name: 'Save exported PDF' });
        await chooser.waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await chooser.getByLabel('Name').inputValue(), 'plan.pdf');
        await chooser
          .getByLabel('Folder')
          .and(page.locator(`[value="${path.join(host.home, 'Documents')}"]`))
          .waitFor({ timeout: UI_LIMIT_MS });
        await clickVisible(button(chooser, 'Save'));
        if (replace) {
          await chooser.getByText('A file named “plan.pdf” already exists. Do you want to replace it?').waitFor({ timeout: UI_LIMIT_MS });
          await clickVisible(button(chooser, 'Replace'));
        }
        await chooser.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        await page.waitForFunction(() => !document.body.textContent.includes('Working…'), null, { timeout: 30_000 });
      }
      assert.deepEqual(
        (await state()).dialogsAsked.map((d) => [d.dialog, d.shown.title]),
        [
          ['save', 'Save exported PDF'],
          ['save', 'Save exported PDF'],
        ],
      );
      const { stdout } = await run('pdfinfo', [pdf]);
      assert.match(stdout, /^Pages:\s+1$/m);
      assert.match(stdout, /^Title:\s+plan$/m);
    });
  });

  test('Markdown files dropped on a folder of the tree import by their content, a text file and a PDF open the save dialog', async () => {
    await asPerson(async ({ page, vault, host }) => {
      const dropOn = (target, files) =>
        target.evaluate((el, files) => {
          const r = el.getBoundingClientRect();
          const x = r.left + r.width / 2;
          const y = r.top + r.height / 2;
          const data = new DataTransfer();
          const bytes = (f) => (f.base64 ? Uint8Array.from(atob(f.base64), (c) => c.charCodeAt(0)) : f.text);
          for (const f of files) data.items.add(new File([bytes(f)], f.name, { type: f.type }));
          const at = document.elementFromPoint(x, y);
          for (const type of ['dragenter', 'dragover', 'drop'])
            at.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, clientX: x, clientY: y, dataTransfer: data }));
        }, files);
      await dropOn(row(page, 'archive'), [
        { name: 'Dropped one.md', text: '# Dropped one\n\nFrom the desktop.', type: 'text/markdown' },
        { name: 'Dropped two.md', text: '# Dropped two', type: 'text/markdown' },
      ]);
      await statusShown(page, 'Imported 2 Markdown files.');
      assert.deepEqual((await readdir(path.join(vault, 'archive'))).sort(), ['Dropped one.md', 'Dropped two.md']);
      assert.equal(await readFile(path.join(vault, 'archive', 'Dropped one.md'), 'utf8'), '# Dropped one\n\nFrom the desktop.');

      await dropOn(row(page, 'archive'), [{ name: 'Call notes.txt', text: 'Agenda and decisions.', type: 'text/plain' }]);
      await page.locator('#save-classified-title').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.getByLabel('Title').inputValue(), 'Call notes');
      assert.equal(await page.getByLabel('Markdown body').inputValue(), 'Agenda and decisions.');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await statusShown(page, 'Saved classified note "archive/call-notes.md".');

      // A PDF goes to the host as its bytes, is read from a file of the host's cache folder that
      // is gone again afterwards, and is offered as "Add file…" offers a chosen one.
      const pdf = textPdf(['Quarterly report', 'Revenue grew in the north.']);
      await dropOn(row(page, 'archive'), [{ name: 'Q3 report.pdf', base64: pdf.toString('base64'), type: 'application/pdf' }]);
      await page.locator('#save-classified-title').waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await page.getByLabel('Title').inputValue(), 'Q3 report');
      assert.match(await page.getByLabel('Markdown body').inputValue(), /Revenue grew in the north\.[\s\S]*Imported from PDF: `Q3 report\.pdf`/);
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await statusShown(page, 'Saved classified note "archive/q3-report.md".');
      assert.match(await readFile(path.join(vault, 'archive', 'q3-report.md'), 'utf8'), /Quarterly report[\s\S]*Revenue grew in the north\./);
      const cache = path.join(process.env.XDG_CACHE_HOME || path.join(host.home, '.cache'), 'com.corvanelle.quillstack');
      assert.deepEqual(
        (await readdir(cache)).filter((n) => n.endsWith('.pdf')),
        [],
        'the dropped bytes were not kept',
      );
      assert.equal(page.url().startsWith('http://127.0.0.1:'), true, 'the page stays');
    });
  });

  test('closing the tab with unsaved edits asks first; without them it closes at once', async () => {
    await asPerson(async ({ page }) => {
      await editPlan(page);
      const asked = [];
      page.on('dialog', (d) => {
        asked.push(d.type());
        void d.dismiss();
      });
      await page.close({ runBeforeUnload: true });
      await new Promise((r) => setTimeout(r, 500));
      assert.deepEqual(asked, ['beforeunload']);
      assert.equal(page.isClosed(), false, 'refusing keeps the tab');
      await page.keyboard.press('Control+s');
      await statusShown(page, 'Saved.');
      const closed = page.waitForEvent('close');
      await page.close({ runBeforeUnload: true });
      await closed;
      assert.deepEqual(asked, ['beforeunload'], 'nothing unsaved: no question');
    });
  });
});
