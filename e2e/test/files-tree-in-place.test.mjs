// The file tree of a vault too long for the window, through the loopback host: a save and a note
// that another program writes both bring the tree up to date in place. It keeps its scroll and
// its open note, never says "Loading…" again, and the whole vault is not listed for either.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS, editor, makeFolder, openNote, treeRow, until, withWorkspace } from '../lib/filesWorkspace.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';
import { useScratch } from '../lib/scratch.mjs';

const scratch = useScratch('qs-e2e-tree-in-place-');

// Long enough for the watch's quiet time and a listing that would follow it.
const SETTLE_MS = 2_000;

const name = (i) => `Note ${String(i).padStart(3, '0')}.md`;

describe('the file tree after the first listing', () => {
  test('a save and an outside change update the tree in place, listing the whole vault for neither', async () => {
    const files = {};
    for (let i = 0; i < 400; i++) files[name(i)] = `# Note ${i}\n`;
    const vault = await makeFolder(scratch.dir, files);
    const calls = [];
    const onPage = (page) =>
      page.on('request', (r) => {
        if (!r.url().endsWith('/__ipc/invoke')) return;
        try {
          calls.push(JSON.parse(r.postData() ?? '').cmd);
        } catch {
          // not a command call
        }
      });
    const count = (cmd) => calls.filter((c) => c === cmd).length;
    await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault }, onPage }, async ({ page }) => {
      await openNote(page, name(0));
      await clickVisible(page.getByRole('button', { name: 'Source' }));
      // From here on the tree must never say "Loading…", however briefly.
      await page.evaluate(() => {
        const sidebar = document.querySelector('.qv-sidebar');
        window.__loadingSeen = false;
        new MutationObserver(() => {
          if (sidebar.textContent.includes('Loading…')) window.__loadingSeen = true;
        }).observe(sidebar, { subtree: true, childList: true, characterData: true });
      });
      // Scrolled as a person scrolls it, with the wheel over the tree.
      const tree = page.locator('.qv-tree');
      const box = await tree.boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + 100);
      await page.mouse.wheel(0, 2400);
      // The sidebar scrolls, the tree with it, under the search box that stays in place.
      const scrolled = () => page.evaluate(() => document.querySelector('.qv-sidebar').scrollTop);
      await until(async () => (await scrolled()) > 0, 'the tree scrolled');
      const scroll = await scrolled();

      await clickVisible(editor(page));
      await page.keyboard.press('Control+End');
      await page.keyboard.type('\nEdited here.');
      const listedBefore = count('list_vault_entries');
      const pathsBefore = count('list_vault_entries_for_paths');
      await page.keyboard.press('Control+s');
      await page.getByText('Saved.', { exact: true }).waitFor({ timeout: UI_LIMIT_MS });
      await new Promise((r) => setTimeout(r, SETTLE_MS));
      assert.equal(count('list_vault_entries'), listedBefore, 'no whole listing after the save');
      // One for the saved note; none for the watch, to which the save's own write is no news.
      assert.equal(count('list_vault_entries_for_paths'), pathsBefore + 1, 'one small call for the save');
      assert.equal(await scrolled(), scroll, 'the tree keeps its scroll after the save');
      assert.equal(await page.locator('.qv-viewer-title').textContent(), name(0), 'the note stays open');

      // Named to sort next to a row in sight, so the tree draws it where it is scrolled to.
      const inSight = await page.evaluate(() => {
        const tree = document.querySelector('.qv-tree').getBoundingClientRect();
        const hit = document.elementFromPoint(tree.left + tree.width / 2, window.innerHeight / 2);
        return hit?.closest('.qv-tree-row')?.querySelector('.qv-tree-name')?.textContent ?? null;
      });
      assert.ok(inSight, 'a tree row at the middle of the window');
      const outside = inSight.replace(/\.md$/, ' from elsewhere.md');
      await writeFile(path.join(vault, outside), '# From elsewhere\n');
      await treeRow(page, outside).waitFor({ timeout: UI_LIMIT_MS });
      await new Promise((r) => setTimeout(r, SETTLE_MS));
      assert.equal(count('list_vault_entries'), listedBefore, 'no whole listing for the outside change');
      assert.equal(count('list_vault_entries_for_paths'), pathsBefore + 2, 'one small call for the outside change');
      assert.equal(await scrolled(), scroll, 'the tree keeps its scroll after the outside change');
      assert.equal(await page.evaluate(() => window.__loadingSeen), false, 'the tree never said "Loading…"');
    });
  });
});
