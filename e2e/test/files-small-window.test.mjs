// The Files workspace in a window of 800x600: the source view keeps most of the pane (one row of
// formatting buttons with the rest in a menu, the shortcut legend folded), the sidebar's edge is
// dragged or moved with the keys and keeps its width after a reload, nothing moves the tree rows
// by coming or going on its own, and quick capture asked for over an error box waits for it.
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, until, withWorkspace } from '../lib/filesWorkspace.mjs';
import { dialogTitle, openNoteAt, row, statusShown, withOpsVault } from '../lib/filesOperations.mjs';
import { editorText, selectInEditor } from '../lib/noteEditor.mjs';
import { makeTestModel, TEST_MODEL_PREFIX } from '../lib/testModel.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';
import { clickVisible, expectClickable } from '../lib/visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'small-window');
const scratch = useScratch('qs-e2e-small-window-');
const SMALL = { width: 800, height: 600 };

before(() => mkdir(OUTPUT, { recursive: true }));

const box = (page, selector) =>
  page
    .locator(selector)
    .first()
    .evaluate((el) => el.getBoundingClientRect().toJSON());

/** The top of every tree row, by path. */
const rowTops = (page) =>
  page.evaluate(() =>
    Object.fromEntries([...document.querySelectorAll('.qv-tree-row[data-entry-path]')].map((r) => [r.dataset.entryPath, r.getBoundingClientRect().top])),
  );

describe('the source view at 800x600', () => {
  for (const colorScheme of ['light', 'dark']) {
    test(`one row of buttons, the legend folded, the view tall, and the overflow menu worked from the keyboard (${colorScheme})`, async () => {
      await withOpsVault(
        scratch.dir,
        async ({ page }) => {
          await openNoteAt(page, 'projects/plan.md');
          await clickVisible(page.getByRole('button', { name: 'Preview' }));
          await page.locator('.markdown-preview').waitFor({ timeout: UI_LIMIT_MS });
          assert.equal(await page.getByRole('button', { name: 'Keyboard shortcuts' }).count(), 0, 'no legend under the preview');
          await clickVisible(page.getByRole('button', { name: 'Source' }));
          await page.locator('.qv-editor-text .cm-editor').waitFor({ timeout: UI_LIMIT_MS });

          const toolbar = page.getByRole('toolbar', { name: 'Markdown formatting' });
          const tops = await toolbar.locator('button').evaluateAll((buttons) => buttons.map((b) => b.getBoundingClientRect().top));
          assert.ok(Math.max(...tops) - Math.min(...tops) < 2, `every button on one row: ${tops}`);
          const more = toolbar.getByRole('button', { name: 'More formatting' });
          await expectClickable(more);
          assert.equal(await page.locator('.qv-editor-legend').count(), 0, 'the legend is folded');
          const view = await box(page, '.qv-editor-text');
          await page.screenshot({ path: path.join(OUTPUT, `source-${colorScheme}-800.png`) });
          assert.ok(view.height >= 330, `the source view is ${view.height} pixels high`);

          // From the keyboard: the menu opens on its first item, Escape gives the focus back.
          await more.focus();
          await page.keyboard.press('ArrowDown');
          const menu = page.getByRole('menu', { name: 'More formatting' });
          await menu.waitFor({ timeout: UI_LIMIT_MS });
          const first = menu.getByRole('menuitem').first();
          await first.evaluate((el) => new Promise((resolve) => requestAnimationFrame(() => resolve(el))));
          assert.equal(await first.evaluate((el) => el === document.activeElement), true, 'the first item has the focus');
          await page.screenshot({ path: path.join(OUTPUT, `overflow-menu-${colorScheme}-800.png`) });
          await page.keyboard.press('Escape');
          await menu.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
          assert.equal(await more.evaluate((el) => el === document.activeElement), true, 'the focus is back on the button');

          // An item at the menu's end, picked with the keys, edits the note.
          await selectInEditor(page, 0);
          await more.focus();
          await page.keyboard.press('ArrowUp');
          await page.waitForFunction(() => document.activeElement?.textContent === 'Insert a Lucide icon…', null, { timeout: UI_LIMIT_MS });
          await page.keyboard.press('ArrowUp');
          const picked = await page.evaluate(() => document.activeElement.textContent);
          assert.match(picked, /^Horizontal rule/);
          await page.keyboard.press('Enter');
          await menu.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
          await until(async () => (await editorText(page)).startsWith('\n\n---\n\n'), 'the rule inserted');

          await clickVisible(page.getByRole('button', { name: 'Keyboard shortcuts' }));
          await page.locator('.qv-editor-legend').waitFor({ timeout: UI_LIMIT_MS });
          assert.match(await page.locator('.qv-editor-legend').textContent(), /Ctrl\+B bold/);
        },
        {},
        { ...SMALL, colorScheme },
      );
    });
  }
});

describe("the sidebar's edge", () => {
  test('dragged wider, kept after a reload, moved with the keys, and never leaving the viewer too little room', async () => {
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        const sidebar = () => box(page, '.qv-files-sidebar');
        assert.equal((await sidebar()).width, 320);
        const edge = page.getByRole('separator', { name: 'Resize sidebar' });
        const at = await expectClickable(edge);
        await page.mouse.move(at.x, at.y);
        await page.mouse.down();
        await page.mouse.move(at.x + 40, at.y, { steps: 4 });
        await page.mouse.move(at.x + 80, at.y, { steps: 4 });
        await page.mouse.up();
        assert.equal((await sidebar()).width, 400);
        await page.screenshot({ path: path.join(OUTPUT, 'sidebar-dragged-800.png') });

        await page.reload({ waitUntil: 'load' });
        await row(page, 'projects').waitFor({ timeout: UI_LIMIT_MS });
        assert.equal((await sidebar()).width, 400, 'the width is kept');

        await edge.focus();
        await page.keyboard.press('ArrowLeft');
        assert.equal((await sidebar()).width, 384);
        await page.keyboard.press('End');
        assert.equal((await sidebar()).width, 440, 'at 800 pixels the viewer keeps 360');
        assert.equal(await edge.getAttribute('aria-valuemax'), '440');
        await page.keyboard.press('Home');
        assert.equal((await sidebar()).width, 260);

        // A drag past the window's middle stops where the viewer keeps its room.
        const now = await expectClickable(edge);
        await page.mouse.move(now.x, now.y);
        await page.mouse.down();
        await page.mouse.move(780, now.y, { steps: 6 });
        await page.mouse.up();
        assert.equal((await sidebar()).width, 440);
      },
      {},
      SMALL,
    );
  });
});

describe('long names in the sidebar', () => {
  test('are cut short in the tree and in the recent files, and the sidebar never scrolls sideways', async () => {
    const long = 'A very long note name that will not fit in the sidebar at all.md';
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        await openNoteAt(page, `projects/${long}`);
        await clickVisible(page.locator('.qv-recents-toggle', { hasText: 'Recent files' }));
        const recent = page.locator('.qv-recents-list .qv-tree-name', { hasText: long });
        await recent.waitFor({ timeout: UI_LIMIT_MS });
        await page.screenshot({ path: path.join(OUTPUT, 'long-names-800.png') });
        const seen = await page.evaluate((name) => {
          const sidebar = document.querySelector('.qv-sidebar');
          const names = [...document.querySelectorAll('.qv-sidebar .qv-tree-name')].filter((n) => n.textContent === name);
          return {
            scroll: [sidebar.scrollWidth, sidebar.clientWidth],
            cut: names.map((n) => n.scrollWidth > n.clientWidth && n.getBoundingClientRect().right <= sidebar.getBoundingClientRect().right),
          };
        }, long);
        assert.equal(seen.scroll[0], seen.scroll[1], `the sidebar is ${seen.scroll[1]} wide and holds ${seen.scroll[0]}`);
        assert.deepEqual(seen.cut, [true, true], 'the name is cut inside the sidebar, in the recent files and in the tree');
      },
      { [`projects/${long}`]: '# Long\n' },
      SMALL,
    );
  });
});

describe('nothing moves the tree on its own', () => {
  test('the first recent file, a rename offer coming and going, and opening another note leave every row in place', async () => {
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        await clickVisible(row(page, 'projects'));
        await row(page, 'projects/plan.md').waitFor({ timeout: UI_LIMIT_MS });
        const start = await rowTops(page);
        await openNoteAt(page, 'projects/plan.md');
        await page.locator('.qv-recents-toggle', { hasText: 'Recent files' }).waitFor({ timeout: UI_LIMIT_MS });
        assert.deepEqual(await rowTops(page), start, 'the first recent file took no room of the tree');

        await clickVisible(row(page, 'projects/plan.md'), { button: 'right' });
        await clickVisible(page.getByRole('menuitem', { name: 'Rename…' }));
        await page.getByRole('textbox', { name: 'Name', exact: true }).fill('road-map.md');
        await clickVisible(page.getByRole('button', { name: 'Rename', exact: true }));
        await statusShown(page, 'Renamed to "projects/road-map.md".');
        const offer = page.getByRole('region', { name: 'File name change' });
        await offer.waitFor({ timeout: UI_LIMIT_MS });
        await page.screenshot({ path: path.join(OUTPUT, 'rename-offer-800.png') });
        const renamed = await rowTops(page);
        const { 'projects/plan.md': planTop, ...others } = start;
        assert.deepEqual(renamed, { ...others, 'projects/road-map.md': planTop }, 'the offer took no room of the tree');

        await clickVisible(row(page, 'archive'));
        await offer.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        const after = await rowTops(page);
        for (const [p, top] of Object.entries(renamed)) assert.equal(after[p], top, `${p} stays in place`);
      },
      {},
      SMALL,
    );
  });

  test('the line of the background indexing comes and goes under the tree', async () => {
    const vault = await makeFolder(scratch.dir, { 'Car notes.md': 'car vehicle', 'Dog notes.md': 'dog puppy', 'Trips/Rome.md': 'travel' });
    await makeTestModel(path.join(scratch.dir, 'models'));
    let modelHost;
    let release;
    const beforePage = async (host) => {
      modelHost = await startModelHost({ root: path.join(scratch.dir, 'models'), origins: [host.origin] });
      release = modelHost.hold(`${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`);
    };
    try {
      await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault }, beforePage, ...SMALL }, async ({ page }) => {
        const progress = page.locator('.qv-index-progress');
        await progress.waitFor({ timeout: UI_LIMIT_MS });
        await row(page, 'Trips').waitFor({ timeout: UI_LIMIT_MS });
        // The failed update check's report above the workspace moves everything; it is closed first.
        const report = page.locator('.update-banner[role=alert]');
        await report.waitFor({ timeout: UI_LIMIT_MS });
        await clickVisible(page.getByRole('button', { name: 'Dismiss update error' }));
        await report.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        const during = await rowTops(page);
        const line = await progress.evaluate((el) => el.getBoundingClientRect().toJSON());
        const lowest = Math.max(...Object.values(during));
        assert.ok(line.top > lowest, `the line (at ${line.top}) is under the rows (the lowest at ${lowest})`);
        await page.screenshot({ path: path.join(OUTPUT, 'indexing-line-800.png') });
        release();
        release = null;
        await progress.waitFor({ state: 'detached', timeout: 60_000 });
        assert.deepEqual(await rowTops(page), during);
      });
    } finally {
      release?.();
      await modelHost?.close();
    }
  });
});

describe('quick capture and an error box', () => {
  test('asked for while "Couldn\'t import PDF" is open, it waits, and opens once the box is closed', async () => {
    const broken = path.join(scratch.dir, 'broken.pdf');
    await writeFile(broken, 'This is no PDF at all.');
    await withOpsVault(
      scratch.dir,
      async ({ page, host }) => {
        await host.dialogs([{ dialog: 'open', paths: [broken] }]);
        await clickVisible(page.getByRole('button', { name: 'Add file…' }));
        const errorBox = page.getByRole('dialog', { name: "Couldn't import PDF" });
        await errorBox.waitFor({ timeout: UI_LIMIT_MS });
        await page.keyboard.press('Control+Shift+Space');
        // Long enough for the dialog's script to arrive and draw it, were it to open.
        await page.waitForTimeout(1_000);
        assert.equal(await dialogTitle(page, 'quick-capture-title').count(), 0, 'no quick capture over the error box');
        await page.screenshot({ path: path.join(OUTPUT, 'error-box-800.png') });
        await clickVisible(errorBox.getByRole('button', { name: 'OK' }));
        await errorBox.waitFor({ state: 'detached', timeout: UI_LIMIT_MS });
        await dialogTitle(page, 'quick-capture-title').waitFor({ timeout: UI_LIMIT_MS });
        assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Title');
        await page.screenshot({ path: path.join(OUTPUT, 'quick-capture-after-error-800.png') });
      },
      {},
      SMALL,
    );
  });
});
