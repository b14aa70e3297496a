// The layout of the Files workspace measured in the page: a long note read to its end in the
// preview, and menus opened near the window's edges staying inside the window.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow, openNote } from '../lib/filesWorkspace.mjs';
import { useScratch } from '../lib/scratch.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'screens');
const scratch = useScratch('qs-e2e-screens-');

before(() => mkdir(OUTPUT, { recursive: true }));

const longNote = () =>
  ['# Long note', '', ...Array.from({ length: 60 }, (_, i) => `Paragraph ${i + 1} of a note longer than the pane.`), '', 'The very last line.'].join(
    '\n\n',
  );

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
          await page.getByRole('button', { name: 'Preview' }).click();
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
