// Tooltips through the loopback host: the tree's rows carry none (their names and folders are on
// screen), and a button's tooltip goes with the press that used it, so it is not shown again with
// the text it had before a switch while the pointer rests on it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { openNoteAt, withOpsVault } from '../lib/filesOperations.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const scratch = useScratch('qs-e2e-tooltips-');
const titleOf = (locator) => locator.evaluate((el) => el.getAttribute('title'));

describe('tooltips', () => {
  test('no row of the tree has one; a pressed button keeps none while the pointer rests on it', async () => {
    await withOpsVault(scratch.dir, async ({ page }) => {
      await openNoteAt(page, 'projects/plan.md');
      assert.deepEqual(await page.locator('.qv-tree-row').evaluateAll((rows) => rows.filter((r) => r.hasAttribute('title')).length), 0);

      const theme = page.locator('.theme-toggle');
      const before = await theme.getAttribute('aria-label');
      assert.equal(await titleOf(theme), before);
      await clickVisible(theme);
      const after = await theme.getAttribute('aria-label');
      assert.notEqual(after, before);
      // While the pointer rests on the switch, the text it had before the switch is gone.
      assert.notEqual(await titleOf(theme), before);
      await page.mouse.move(5, 400);
      assert.equal(await titleOf(theme), after);
    });
  });
});
