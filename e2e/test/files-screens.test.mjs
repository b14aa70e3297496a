// Screenshots of the Files workspace in both themes at two widths, kept as test output.
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { e2eDir } from '../lib/paths.mjs';
import { UI_LIMIT_MS, makeFolder, withWorkspace, treeRow, openNote } from '../lib/filesWorkspace.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'files');

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-files-'));
  await mkdir(OUTPUT, { recursive: true });
});

after(() => rm(scratch, { recursive: true, force: true }));

describe('screenshots', () => {
  for (const colorScheme of ['light', 'dark']) {
    for (const width of [800, 1280]) {
      test(`the workspace, ${colorScheme}, ${width} pixels wide`, async () => {
        const vault = await makeFolder(scratch, {
          'Projects/Launch plan.md': '---\ntitle: Launch plan\n---\n\n# Launch plan\n\n- Budget\n- Timeline\n',
          'Projects/Notes.md': 'Notes',
          'Ideas.md': '# Ideas\n',
        });
        const storage = { 'quillstack.saveFolderRoot': vault, 'quillstack.theme': colorScheme };
        await withWorkspace({ storage, colorScheme, width }, async ({ page }) => {
          await treeRow(page, 'Projects').click({ timeout: UI_LIMIT_MS });
          await openNote(page, 'Launch plan.md');
          await page.getByRole('button', { name: 'Source' }).click();
          await page.screenshot({ path: path.join(OUTPUT, `files-${colorScheme}-${width}.png`) });
        });
      });
    }
  }
});
