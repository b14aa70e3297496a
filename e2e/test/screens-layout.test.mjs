// The layout of the Files workspace measured in the page: a long note read to its end in the
// preview, the tree's menu opened near the window's bottom staying inside the window, and the
// list boxes of a dialog in the dark theme.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow, openNote } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'screens');
const scratch = useScratch('qs-e2e-screens-');

before(() => mkdir(OUTPUT, { recursive: true }));

const longNote = () =>
  ['# Long note', '', ...Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1} of a note longer than the pane.`), '', 'The very last line.'].join('\n\n');

describe('preview of a long note', () => {
  for (const colorScheme of ['light', 'dark']) {
    for (const [width, height] of [
      [800, 600],
      [1280, 800],
    ]) {
      test(`scrolled to the end, the last paragraph ends above the footer (${colorScheme}, ${width}x${height})`, async () => {
        const vault = await makeFolder(scratch.dir, { 'Long.md': longNote() });
        const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.theme': colorScheme };
        await withWorkspace({ storage, colorScheme, width, height }, async ({ page }) => {
          await openNote(page, 'Long.md');
          await clickVisible(page.getByRole('button', { name: 'Preview' }));
          const last = page.locator('.markdown-preview p', { hasText: 'The very last line.' });
          await last.waitFor({ timeout: UI_LIMIT_MS });
          await page.locator('.qv-viewer-body').evaluate((body) => {
            body.scrollTop = body.scrollHeight;
          });
          const boxes = await page.evaluate(() => {
            const paragraphs = document.querySelectorAll('.markdown-preview p');
            const lastBox = paragraphs[paragraphs.length - 1].getBoundingClientRect();
            const footer = document.querySelector('.qv-viewer-body .qv-editor-footer').getBoundingClientRect();
            const body = document.querySelector('.qv-viewer-body').getBoundingClientRect();
            return { lastBottom: lastBox.bottom, footerTop: footer.top, footerBottom: footer.bottom, bodyBottom: body.bottom };
          });
          await page.screenshot({ path: path.join(OUTPUT, `preview-end-${colorScheme}-${width}.png`) });
          assert.ok(boxes.lastBottom <= boxes.footerTop, `the last paragraph ends at ${boxes.lastBottom}, the footer starts at ${boxes.footerTop}`);
          assert.ok(boxes.footerBottom <= boxes.bodyBottom + 1, `the footer ends at ${boxes.footerBottom}, inside the pane ending ${boxes.bodyBottom}`);
        });
      });
    }
  }
});

describe("the tree's context menu", () => {
  for (const [width, height] of [
    [800, 600],
    [1280, 800],
  ]) {
    test(`opened on the lowest row stays inside the window (${width}x${height})`, async () => {
      const files = Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`Note ${String(i + 1).padStart(2, '0')}.md`, `# Note ${i + 1}\n`]));
      const vault = await makeFolder(scratch.dir, files);
      await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault }, width, height }, async ({ page }) => {
        await treeRow(page, 'Note 01.md').waitFor({ timeout: UI_LIMIT_MS });
        // The lowest row a person can see: its middle inside the window and topmost there (the
        // sidebar's foot lies under the tree's scrolled area).
        const low = await page.evaluate(() => {
          const rows = [...document.querySelectorAll('.qv-tree-row')]
            .map((r) => ({ r, b: r.getBoundingClientRect() }))
            .filter(({ r, b }) => {
              const y = b.top + b.height / 2;
              return y < innerHeight - 2 && r.contains(document.elementFromPoint(b.left + 20, y));
            });
          const { b } = rows.at(-1);
          return { x: b.left + 20, y: b.top + b.height / 2 };
        });
        assert.ok(low.y > height - 80, `a row near the bottom (${low.y})`);
        await page.mouse.click(low.x, low.y, { button: 'right' });
        const menu = page.getByRole('menu');
        await menu.getByRole('menuitem', { name: 'Create sub-folder…' }).waitFor({ timeout: UI_LIMIT_MS });
        const box = await menu.boundingBox();
        await page.screenshot({ path: path.join(OUTPUT, `tree-menu-${width}.png`) });
        assert.ok(box.y >= 0 && box.y + box.height <= height, `the menu spans ${box.y}..${box.y + box.height} in a window ${height} high`);
        assert.ok(box.x >= 0 && box.x + box.width <= width, `the menu spans ${box.x}..${box.x + box.width} in a window ${width} wide`);
        assert.ok(box.y + box.height <= low.y + 1, 'it opens above the pointer');
      });
    });
  }
});

describe('list boxes in the dark theme', () => {
  test("the root names the colour scheme, and a list box and its options use the theme's colours", async () => {
    const vault = await makeFolder(scratch.dir, { 'Plan.md': '---\ntitle: Plan\ntype: note\n---\n\n# Plan\n' });
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault, 'quillstack.theme': 'dark' }, width: 800, height: 600 }, async ({ page }) => {
      await openNote(page, 'Plan.md');
      await clickVisible(page.getByRole('button', { name: 'Edit details…' }));
      const select = page.locator('.qv-modal select').first();
      await select.waitFor({ timeout: UI_LIMIT_MS });
      const seen = await select.evaluate((el) => {
        const probe = document.createElement('span');
        document.body.appendChild(probe);
        const colour = (value) => {
          probe.style.color = value;
          return getComputedStyle(probe).color;
        };
        const wanted = { surface: colour('var(--qv-surface)'), text: colour('var(--qv-text)') };
        probe.remove();
        const option = getComputedStyle(el.options[0]);
        return {
          scheme: getComputedStyle(document.documentElement).colorScheme,
          selectText: getComputedStyle(el).color,
          option: { text: option.color, background: option.backgroundColor },
          wanted,
        };
      });
      await page.screenshot({ path: path.join(OUTPUT, 'details-select-dark-800.png') });
      assert.equal(seen.scheme, 'dark');
      assert.equal(seen.selectText, seen.wanted.text);
      assert.deepEqual(seen.option, { text: seen.wanted.text, background: seen.wanted.surface });
    });
  });
});
