// The smaller things of a working day in the Files workspace, through the loopback host: a renamed
// note keeps its place in Recent files, notes of one name are told apart by their folders in the
// search matches, a long search text stays clear of the box's clear button, Settings opens each
// page at its top with File Settings saying what its buttons do for the user, meaning search
// without its model host says what failed, a vault folder that goes away keeps the unsaved text, a
// write refused by a read-only drive names the note and its folder, a link in the preview and the
// quit question ask before they leave unsaved edits, "Add file…" keeps to the note limit, a pasted
// page brings none of its script text, and a note another program writes is found by a search at
// once.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir, rename, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';
import { UI_LIMIT_MS, editor, until } from '../lib/filesWorkspace.mjs';
import { editorText, untilEditorText } from '../lib/noteEditor.mjs';
import { errorShown, row, saveDialog, statusShown, viewerShows, withOpsVault } from '../lib/filesOperations.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';
import { useScratch } from '../lib/scratch.mjs';

const scratch = useScratch('qs-e2e-workday-details-');

const run = promisify(execFile);

const searchBox = (page) => page.getByLabel('Filter Markdown files by file name');

/** The name and folder of each row under a sidebar list, as a person reads them. */
const listedNotes = (page, list) =>
  page
    .locator(`${list} .qv-ranked-open`)
    .evaluateAll((rows) => rows.map((r) => [r.querySelector('.qv-tree-name')?.textContent ?? '', r.querySelector('.qv-note-folder')?.textContent ?? '']));

/** Opens Settings, turns on its advanced pages (the switch sits at the foot of Account) and goes to File Settings. */
/** Opens projects/plan.md from the tree, as a person does. */
async function openPlan(page) {
  await clickVisible(row(page, 'projects'));
  await clickVisible(row(page, 'projects/plan.md'));
  await viewerShows(page, 'projects/plan.md');
}

/** Opens projects/plan.md in Source and types `text` at its end, leaving it unsaved. */
async function typeAtEndOfPlan(page, text) {
  await openPlan(page);
  await clickVisible(page.getByRole('button', { name: 'Source' }));
  await clickVisible(editor(page));
  await page.keyboard.press('Control+End');
  await page.keyboard.type(text);
}

async function openFileSettings(page) {
  await clickVisible(page.getByRole('button', { name: 'Open settings' }));
  const label = page.getByText('Advanced settings');
  await label.waitFor({ timeout: UI_LIMIT_MS });
  const content = page.locator('.settings-content');
  const box = await content.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + Math.min(box.height / 2, 200));
  await page.mouse.wheel(0, 3000);
  await page.waitForFunction(() => document.querySelector('.settings-content').scrollTop > 0, null, { timeout: UI_LIMIT_MS });
  await clickVisible(label);
  await clickVisible(page.getByRole('button', { name: /File Settings/ }));
  await page.getByRole('button', { name: 'Refresh search text' }).waitFor({ timeout: UI_LIMIT_MS });
  return content;
}

describe('the smaller things of a working day', () => {
  test('a renamed note stays in Recent files under its new name and folder', async () => {
    await withOpsVault(scratch.dir, async ({ page }) => {
      await openPlan(page);
      const toggle = page.locator('.qv-recents-toggle');
      await toggle.waitFor({ timeout: UI_LIMIT_MS });
      if ((await toggle.getAttribute('aria-expanded')) !== 'true') await clickVisible(toggle);
      assert.deepEqual(await listedNotes(page, '.qv-recents-list'), [['plan.md', 'projects']]);

      await clickVisible(row(page, 'projects/plan.md'), { button: 'right' });
      await clickVisible(page.getByRole('menuitem', { name: 'Rename…' }));
      await page.getByLabel('Name', { exact: true }).fill('road-map.md');
      await clickVisible(page.getByRole('button', { name: 'Rename', exact: true }));
      await viewerShows(page, 'projects/road-map.md');
      await page.waitForFunction(() => document.querySelector('.qv-recents-list .qv-tree-name')?.textContent === 'road-map.md', null, { timeout: UI_LIMIT_MS });
      assert.deepEqual(await listedNotes(page, '.qv-recents-list'), [['road-map.md', 'projects']]);
    });
  });

  test('two notes of one name show their folders among the matches', async () => {
    const more = { 'projects/README.md': '# Projects\n', 'archive/README.md': '# Archive\n' };
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        await clickVisible(searchBox(page));
        await page.keyboard.type('README');
        await page.locator('.qv-ranked .qv-ranked-open').nth(1).waitFor({ timeout: UI_LIMIT_MS });
        const shown = await listedNotes(page, '.qv-ranked');
        assert.deepEqual(
          shown
            .filter(([name]) => name === 'README.md')
            .map(([, folder]) => folder)
            .sort(),
          ['archive', 'projects'],
        );
      },
      more,
    );
  });

  test('a long search text ends before the clear button', async () => {
    for (const width of [800, 1280]) {
      await withOpsVault(
        scratch.dir,
        async ({ page }) => {
          const box = searchBox(page);
          await clickVisible(box);
          await page.keyboard.type('meeting notes from the quarterly planning review');
          await page.keyboard.press('End');
          // The text's box inside the field and the clear button beside it, as the browser lays them out.
          const parts = await fieldParts(page);
          assert.ok(parts.clear && parts.clear.width > 0, `the clear button shows at ${width} px`);
          // A glyph may reach a little past its box: a clear gap keeps the last letter off the button.
          assert.ok(
            parts.clear.left - parts.text.right >= 4,
            `at ${width} px the text runs to ${parts.text.right}, the clear button starts at ${parts.clear.left}`,
          );
          assert.ok(parts.clear.right <= parts.field.right + 0.5, `the clear button stays inside the field at ${width} px`);
        },
        {},
        { width, height: width === 800 ? 600 : 800 },
      );
    }
  });

  test('Settings opens each page at its top, and File Settings says what Refresh search text does', async () => {
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        const content = await openFileSettings(page);
        assert.equal(await content.evaluate((el) => el.scrollTop), 0, 'File Settings opens at its top');
        const text = await content.textContent();
        assert.match(text, /it reads every note again for keyword search and keeps what meaning search knows/);
        assert.doesNotMatch(text, /body_text|index\.sqlite/);
      },
      {},
      { width: 800, height: 600 },
    );
  });

  test('meaning search and Index missing without the model host say what failed and that other searches work', async () => {
    const text = 'The meaning-search model could not be downloaded (no connection to its host). Name and keyword search still work.';
    await withOpsVault(scratch.dir, async ({ page }) => {
      await clickVisible(searchBox(page));
      await page.keyboard.type('~happy dog');
      const hint = page.locator('.qv-search .qv-error-text');
      await hint.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await hint.textContent(), text);

      const content = await openFileSettings(page);
      // The index's buttons are further down the page: a person scrolls to them with the wheel.
      const box = await content.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.wheel(0, 3000);
      await clickVisible(content.getByRole('button', { name: 'Index missing' }));
      const alert = content.locator('.file-settings-error');
      await alert.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await alert.textContent(), text);
    });
  });

  test('a vault on a read-only drive: Save, Quick capture and New file say what failed and what to do, the system text as a detail', async () => {
    await withOpsVault(scratch.dir, async ({ page, vault }) => {
      await typeAtEndOfPlan(page, ' more');
      // The vault folder turns read-only under the program, as a drive mounted read-only does.
      // File modes would not stop a program run as root, so a read-only bind mount over the
      // vault stands in for the drive; it is taken away again whatever the test finds.
      await run('mount', ['--bind', vault, vault]);
      try {
        await run('mount', ['-o', 'remount,ro,bind', vault]);
        await page.keyboard.press('Control+s');
        const readOnly = (folder) =>
          `The drive that holds the folder ${folder} is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive. (System message: Read-only file system, os error 30.)`;
        const error = page.locator('.qv-message-error > span');
        await error.waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await error.textContent(), `Could not save "projects/plan.md". ${readOnly(`${vault}/projects`)}`);
        assert.equal(await editorText(page), '# Plan\n\nFirst line.\n more', 'the typed text stays');

        await page.keyboard.press('Control+Shift+Space');
        const dialog = page.getByRole('dialog', { name: 'Quick capture' });
        await dialog.waitFor({ timeout: UI_LIMIT_MS });
        await page.keyboard.type('Call notes');
        await clickVisible(dialog.getByPlaceholder('Paste or type memory content…'));
        await page.keyboard.type('Phone call');
        await clickVisible(dialog.getByRole('button', { name: 'Save capture' }));
        await dialog.getByText(/^Could not create/).waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await dialog.getByText(/^Could not create/).textContent(), `Could not create "call-notes.md". ${readOnly(vault)}`);
        await clickVisible(dialog.getByRole('button', { name: 'Cancel' }));
        await dialog.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });

        await clickVisible(page.getByRole('button', { name: 'New file' }));
        const save = page.getByRole('dialog', { name: 'Save classified note' });
        await save.getByLabel('Markdown body').fill('# Ideas\n\nOne.');
        await clickVisible(save.getByRole('button', { name: 'Save file' }));
        const refused = save.getByRole('alert');
        await refused.waitFor({ timeout: UI_LIMIT_MS });
        assert.match(
          await refused.textContent(),
          /^The drive that holds the vault folder is read-only, so nothing can be written there\. .*\(System message: Read-only file system, os error 30\.\)$/,
        );
      } finally {
        await run('umount', [vault]);
      }
      assert.equal(await readFile(path.join(vault, 'projects', 'plan.md'), 'utf8'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n');
    });
  });

  test('a link in the preview to a note asks before it leaves unsaved edits; links out of the vault stay inert', async () => {
    const more = { 'Links.md': '# Links\n\n[The plan](projects/plan.md), [up and out](../../outside.md) and [nothing](missing.md)\n' };
    await withOpsVault(
      scratch.dir,
      async ({ page, host, state }) => {
        await clickVisible(row(page, 'Links.md'));
        await viewerShows(page, 'Links.md');
        await clickVisible(page.getByRole('button', { name: 'Source' }));
        await clickVisible(editor(page));
        await page.keyboard.press('Control+End');
        await page.keyboard.type(' edited');
        await clickVisible(page.getByRole('button', { name: 'Preview' }));
        const link = (name) => page.locator('.qv-viewer-preview').getByRole('link', { name });
        await link('The plan').waitFor({ timeout: UI_LIMIT_MS });
        const url = page.url();
        for (const name of ['up and out', 'nothing']) {
          await clickVisible(link(name));
          await page.waitForTimeout(300);
          assert.equal(page.url(), url, `${name} leaves the page where it is`);
          await viewerShows(page, 'Links.md');
        }
        assert.deepEqual((await state()).dialogsAsked, [], 'an inert link asks nothing');

        await host.dialogs([{ dialog: 'message', button: 'Cancel' }]);
        await clickVisible(link('The plan'));
        await until(async () => (await state()).answersLeft === 0, 'the question answered');
        await viewerShows(page, 'Links.md');
        await host.dialogs([{ dialog: 'message', button: 'Ok' }]);
        await clickVisible(link('The plan'));
        await viewerShows(page, 'projects/plan.md');
        assert.deepEqual(
          (await state()).dialogsAsked.map((d) => d.shown.message),
          ['Discard unsaved changes to this file?', 'Discard unsaved changes to this file?'],
        );
      },
      more,
    );
  });

  test('"Add file…" on a Markdown file over the note limit says so and opens no dialog to save it', async () => {
    const outside = path.join(scratch.dir, 'Long notes.md');
    await writeFile(outside, `---\ntitle: Long\n---\n\n${'z'.repeat(500_001)}`);
    await withOpsVault(scratch.dir, async ({ page, host, vault }) => {
      await host.dialogs([{ dialog: 'open', paths: [outside] }]);
      await clickVisible(page.getByRole('button', { name: 'Add file…' }));
      await errorShown(page, 'This file exceeds the 500,000 character limit of a note. Split it into multiple notes before you import it.');
      assert.equal(await saveDialog(page).count(), 0);
      assert.deepEqual(
        (await readdir(vault)).filter((n) => n.endsWith('.md')),
        [],
      );
    });
  });

  test('the quit question names a note with unsaved edits: Cancel keeps them, Save and quit writes them first', async () => {
    await withOpsVault(scratch.dir, async ({ page, host, state, vault }) => {
      await typeAtEndOfPlan(page, ' unsaved');
      await host.dialogs([
        { dialog: 'message', button: 'Cancel' },
        { dialog: 'message', button: 'Save and quit' },
      ]);
      await clickVisible(page.getByRole('button', { name: 'Close window' }));
      await until(async () => (await state()).answersLeft === 1, 'the first question answered');
      assert.deepEqual((await state()).dialogsAsked[0].shown, {
        message: 'Quit Quillstack? \u201cplan.md\u201d has unsaved changes.',
        title: 'Exit application',
        kind: 'warning',
        buttons: ['Save and quit', 'Quit without saving', 'Cancel'],
      });
      assert.equal((await state()).destroyed, false);
      assert.equal(await editorText(page), '# Plan\n\nFirst line.\n unsaved');
      await clickVisible(page.getByRole('button', { name: 'Close window' }));
      await until(async () => (await state()).destroyed, 'the window closed');
      assert.equal(await readFile(path.join(vault, 'projects', 'plan.md'), 'utf8'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n unsaved');
    });
  });

  test('a vault folder renamed away under unsaved edits: the text stays, Save as… writes it elsewhere, Close library ends it', async () => {
    await withOpsVault(scratch.dir, async ({ page, host, vault }) => {
      await typeAtEndOfPlan(page, ' kept words');
      await rename(vault, `${vault}-renamed`);
      await page.keyboard.press('Control+s');
      const notice = page.locator('.qv-workspace-notice p');
      await notice.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(
        await notice.textContent(),
        `The library folder ${vault} is no longer there. Your unsaved text is kept here: save it somewhere else, or put the folder back and press Refresh.`,
      );
      // The sidebar's Refresh, as the first thing a person tries, lists the folder again and finds it still gone.
      await clickVisible(page.locator('.qv-sidebar').getByRole('button', { name: 'Refresh', exact: true }));
      await page.waitForTimeout(500);
      await notice.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(await editorText(page), '# Plan\n\nFirst line.\n kept words', 'Refresh keeps the text and the vault');
      const copy = path.join(scratch.dir, 'plan copy.md');
      await host.dialogs([{ dialog: 'save', path: copy }]);
      await clickVisible(page.getByRole('button', { name: 'Save as…' }));
      await statusShown(page, `Saved a copy as ${copy}.`);
      assert.equal(await readFile(copy, 'utf8'), '---\ntitle: Plan\n---\n\n# Plan\n\nFirst line.\n kept words');
      await clickVisible(page.getByRole('button', { name: 'Close library' }));
      await page.getByRole('button', { name: 'Get started' }).waitFor({ timeout: UI_LIMIT_MS });
    });
  });

  test('pasting a page into a note brings its words and none of its script or style text', async () => {
    await withOpsVault(scratch.dir, async ({ page }) => {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      await openPlan(page);
      await clickVisible(page.getByRole('button', { name: 'Source' }));
      await page.evaluate(async () => {
        const html = '<p>Kept words</p><script>alert(1)</script><style>p { color: red }</style><p>More words</p>';
        await navigator.clipboard.write([
          new ClipboardItem({
            'text/html': new Blob([html], { type: 'text/html' }),
            'text/plain': new Blob(['Kept words alert(1) More words'], { type: 'text/plain' }),
          }),
        ]);
      });
      await clickVisible(editor(page));
      await page.keyboard.press('Control+End');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Control+V');
      await untilEditorText(page, (text) => text.includes('More words'), UI_LIMIT_MS);
      const value = await editorText(page);
      assert.match(value, /Kept words\n\nMore words/);
      assert.doesNotMatch(value, /alert\(1\)|color: red/);
    });
  });

  test('a note another program writes is found by a search of its words without a click', async () => {
    await withOpsVault(scratch.dir, async ({ page, vault }) => {
      await writeFile(path.join(vault, 'archive', 'Harbour log.md'), '# Harbour log\n\nThe lighthouse keeper counted herons.\n');
      await clickVisible(searchBox(page));
      await page.keyboard.type('herons');
      await page.locator('.qv-ranked .qv-ranked-open', { hasText: 'Harbour log.md' }).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(page.locator('.qv-ranked .qv-ranked-open', { hasText: 'Harbour log.md' }));
      await viewerShows(page, 'archive/Harbour log.md');
    });
  });
});

/**
 * The field, the box its text is drawn in and its clear button, in page pixels. The two inner
 * parts are the browser's own and out of the page's reach, so the browser's inspector reads them.
 */
async function fieldParts(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: -1, pierce: true });
    const find = (node, wanted) => {
      if (wanted(node)) return node;
      for (const next of [...(node.shadowRoots ?? []), ...(node.children ?? [])]) {
        const found = find(next, wanted);
        if (found) return found;
      }
      return null;
    };
    const attr = (n, name) => {
      const a = n.attributes ?? [];
      for (let i = 0; i < a.length; i += 2) if (a[i] === name) return a[i + 1];
      return null;
    };
    const input = find(root, (n) => attr(n, 'aria-label') === 'Filter Markdown files by file name');
    const pseudo = (name) => find(input, (n) => attr(n, 'pseudo') === name);
    const rect = async (node) => {
      if (!node) return null;
      try {
        const { model } = await cdp.send('DOM.getBoxModel', { nodeId: node.nodeId });
        const [left, top, right, , , bottom] = model.content;
        return { left, right, top, bottom, width: right - left };
      } catch {
        return null;
      }
    };
    return {
      field: await rect(input),
      text: await rect(find(input, (n) => attr(n, 'id') === 'editing-view-port')),
      clear: await rect(pseudo('-webkit-search-cancel-button')),
    };
  } finally {
    await cdp.detach();
  }
}
