// The Files workspace through the loopback host on a working day: images whose names hold a
// space, links between notes and folders in the preview, "Add file…" with a file's own front
// matter, a note too long to save opened read-only and split, and notes another program writes
// showing up in the tree without a click.
import assert from 'node:assert/strict';
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { UI_LIMIT_MS } from '../lib/filesWorkspace.mjs';
import { editorIsReadOnly } from '../lib/noteEditor.mjs';
import { errorShown, formField, row, saveDialogFor, statusShown, viewerShows, withOpsVault } from '../lib/filesOperations.mjs';
import { clickVisible, expectClickable, hitAtCentre } from '../lib/visibleClick.mjs';
import { useScratch } from '../lib/scratch.mjs';

const scratch = useScratch('qs-e2e-workday-');

const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

async function openFromTree(page, p) {
  await clickVisible(row(page, p));
  await viewerShows(page, p);
}

describe('a working day in the Files workspace', () => {
  test('images with a space in their name show; links open notes, show folders in the tree, and name a missing note', async () => {
    const more = {
      'Inbox/diagram one.png': PNG,
      'Links.md':
        '# Links\n\n![first](Inbox/diagram%20one.png) ![second](<Inbox/diagram one.png>)\n\n[The plan](projects/plan.md) and [the archive](archive/) and [gone](projects/Gone%20note.md)\n',
    };
    await withOpsVault(
      scratch.dir,
      async ({ page }) => {
        await openFromTree(page, 'Links.md');
        const preview = page.locator('.qv-viewer-preview');
        await page.waitForFunction(() => document.querySelectorAll('.qv-viewer-preview img[src^="data:image/png"]').length === 2, null, {
          timeout: UI_LIMIT_MS,
        });
        assert.equal(await preview.getByText('Image not found').count(), 0);

        await clickVisible(preview.getByRole('link', { name: 'The plan' }));
        await viewerShows(page, 'projects/plan.md');
        await openFromTree(page, 'Links.md');
        await clickVisible(page.locator('.qv-viewer-preview').getByRole('link', { name: 'the archive' }));
        // The folder's row takes the focus in the tree; the note stays open.
        await page.waitForFunction(() => document.activeElement?.getAttribute('data-entry-path') === 'archive', null, { timeout: UI_LIMIT_MS });
        await viewerShows(page, 'Links.md');
        await clickVisible(page.locator('.qv-viewer-preview').getByRole('link', { name: 'gone' }));
        await errorShown(page, '"projects/Gone note.md" was not found in the vault.');
        await viewerShows(page, 'Links.md');
      },
      more,
    );
  });

  test('"Add file…" with front matter fills title, category and tags and writes one block', async () => {
    const outside = path.join(scratch.dir, 'Road map.md');
    await writeFile(outside, '---\ntitle: Road map 2027\ncategory: Finance\ntags: [plans, q1]\n---\n\n# Heading\n\nQ1 goals.\n');
    await withOpsVault(scratch.dir, async ({ page, host, vault }) => {
      await host.dialogs([{ dialog: 'open', paths: [outside] }]);
      await clickVisible(page.getByRole('button', { name: 'Add file…' }));
      await saveDialogFor(page, 'Road map 2027');
      assert.equal(await formField(page, 'Markdown body').inputValue(), '# Heading\n\nQ1 goals.\n');
      assert.equal(await formField(page, 'Tags (comma-separated, optional)').inputValue(), 'plans, q1');
      await clickVisible(page.getByRole('button', { name: 'Save file' }));
      await statusShown(page, 'Saved classified note "Finance/road-map-2027.md".');
      const text = await readFile(path.join(vault, 'Finance', 'road-map-2027.md'), 'utf8');
      assert.equal(text.split('\n').filter((l) => l === '---').length, 2, text);
      for (const line of [/^title: Road map 2027$/m, /^category: Finance$/m, /plans/, /q1/, /\n---\n\n# Heading\n\nQ1 goals\.\n$/]) assert.match(text, line);
    });
  });

  test('a note too long to save opens read-only and splits into numbered notes well inside the limit', async () => {
    const paragraph = `${'word '.repeat(2_000)}\n\n`;
    const more = { 'Huge note.md': `---\ntitle: Huge\n---\n\n${paragraph.repeat(60)}` };
    await withOpsVault(
      scratch.dir,
      async ({ page, vault }) => {
        await openFromTree(page, 'Huge note.md');
        const notice = page.locator('.qv-workspace-notice');
        await notice.waitFor({ timeout: UI_LIMIT_MS });
        assert.match(await notice.textContent(), /^This note exceeds the 500,000 character limit\. Split it into multiple notes\./);
        assert.equal(await editorIsReadOnly(page), true);
        await clickVisible(page.getByRole('button', { name: 'Split into notes' }));
        await viewerShows(page, 'Huge note (part 1).md');
        const names = (await readdir(vault)).filter((n) => n.startsWith('Huge note')).sort();
        assert.deepEqual(names, ['Huge note (part 1).md', 'Huge note (part 2).md', 'Huge note.md']);
        for (const [i, n] of names.slice(0, 2).entries()) {
          const text = await readFile(path.join(vault, n), 'utf8');
          const head = `---\ntitle: Huge (part ${i + 1})\n---\n\n`;
          assert.ok(text.startsWith(head), `${n} is titled as its part`);
          // Well inside the limit, so the part can still be edited and saved.
          assert.ok(text.length - head.length <= 499_000, `${n} holds ${text.length - head.length} characters`);
        }
      },
      more,
    );
  });

  test('a bulk import with a file over the limits writes nothing and names what was left out', async () => {
    const source = path.join(scratch.dir, 'bulk-source');
    await mkdir(source, { recursive: true });
    await writeFile(path.join(source, 'a.md'), '# A\n');
    await writeFile(path.join(source, 'big.md'), 'x'.repeat(2 * 1024 * 1024 + 1));
    await writeFile(path.join(source, 'long.md'), 'y'.repeat(500_001));
    await withOpsVault(scratch.dir, async ({ page, host, vault }) => {
      await clickVisible(page.getByRole('button', { name: 'Open settings' }));
      // The switch sits at the foot of the Account page: a person scrolls down to it with the wheel.
      const label = page.getByText('Advanced settings');
      await label.waitFor({ timeout: UI_LIMIT_MS });
      const panel = await page.locator('.settings-advanced').evaluate((el) => {
        let box = el.parentElement;
        while (box && getComputedStyle(box).overflowY !== 'auto' && getComputedStyle(box).overflowY !== 'scroll') box = box.parentElement;
        const r = (box ?? el).getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + Math.min(r.height / 2, 200) };
      });
      await page.mouse.move(panel.x, panel.y);
      await page.mouse.wheel(0, 3000);
      await clickVisible(label);
      await clickVisible(page.getByRole('button', { name: /File Settings/ }));
      await host.dialogs([source, { dialog: 'message', button: 'Import' }]);
      await clickVisible(page.getByRole('button', { name: 'Import Markdown from folder…' }));
      const toast = page.locator('.app-toast', { hasText: 'Nothing was imported.' });
      await toast.waitFor({ timeout: UI_LIMIT_MS });
      assert.equal(
        await toast.textContent(),
        'Nothing was imported. \u201cbig.md\u201d is larger than the 2 MB import limit. \u201clong.md\u201d exceeds the 500,000 character limit of a note. Split or fix these files, or leave them out, then import again.',
      );
      assert.deepEqual(
        (await readdir(vault)).filter((n) => n.endsWith('.md')),
        [],
      );
    });
  });

  test('the search box stays while the tree scrolls, and a drag near its top edge scrolls up to a folder', async () => {
    const more = Object.fromEntries(Array.from({ length: 60 }, (_, i) => [`n${String(i).padStart(2, '0')}.md`, `# Note ${i}\n`]));
    await withOpsVault(
      scratch.dir,
      async ({ page, vault }) => {
        const sidebar = page.locator('aside.qv-sidebar');
        const box = await sidebar.boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height - 40);
        await page.mouse.wheel(0, 5000);
        await page.waitForFunction(() => document.querySelector('aside.qv-sidebar').scrollTop > 0, null, { timeout: UI_LIMIT_MS });
        await expectClickable(page.getByLabel('Filter Markdown files by file name'));
        await expectClickable(page.getByRole('button', { name: 'New file' }));

        const last = row(page, 'n59.md');
        const from = await expectClickable(last);
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        const header = await page.locator('.qv-sidebar-fixed').boundingBox();
        await page.mouse.move(from.x, from.y - 20, { steps: 4 });
        await page.mouse.move(from.x, header.y + header.height + 4, { steps: 8 });
        await page.waitForFunction(() => document.querySelector('aside.qv-sidebar').scrollTop === 0, null, { timeout: UI_LIMIT_MS });
        const target = await hitAtCentre(row(page, 'archive'));
        assert.ok(target.topmost, `the archive row shows: ${target.hit}`);
        await page.mouse.move(target.x, target.y, { steps: 6 });
        await page.mouse.up();
        await statusShown(page, 'Moved to "archive/n59.md".');
        assert.deepEqual(await readdir(path.join(vault, 'archive')), ['n59.md']);
      },
      more,
    );
  });

  test('a note another program writes into the vault appears in the tree without a click', async () => {
    await withOpsVault(scratch.dir, async ({ page, vault }) => {
      await writeFile(path.join(vault, 'archive', 'From elsewhere.md'), '# From elsewhere\n');
      await writeFile(path.join(vault, 'Outside note.md'), '# Outside\n');
      await row(page, 'Outside note.md').waitFor({ timeout: UI_LIMIT_MS });
    });
  });
});
