// QuickOpenDialog in the loopback host's page, as the Files workspace hosts it: its keys, the
// path-word ranking over a real listing, and meaning results with the test model after the delay.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { quickOpenScript } from '../lib/ipcBundle.mjs';
import { startModelRig } from '../lib/modelRig.mjs';
import { makeVault } from '../lib/vaultFiles.mjs';

const UI_LIMIT_MS = 30_000;

let rig;
let script;

before(async () => {
  [rig, script] = await Promise.all([startModelRig('quick-open'), quickOpenScript()]);
});

after(async () => {
  await rig?.close();
});

test('keys move, pick and close; "~" ranks by meaning after the pause', async () => {
  const vaultRoot = await makeVault(rig.scratch, {
    'README.md': '# Read me\n\nStart here.',
    'notes/readme-old.md': '# Old\n\nAn older start.',
    'vehicles.md': '# Garage\n\nThe automobile is fast.',
    'animals.md': '# Pets\n\nA puppy and a kitten.',
    'hidden.md': '---\nsearchable: false\n---\nA quick car too.',
  });
  const page = await rig.browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(rig.host.url, { waitUntil: 'load' });
    await page.evaluate(script);
    await page.evaluate(async (root) => {
      const { invoke, indexNoteEmbeddings, mount } = window.__quillstackQuickOpen;
      const entries = await invoke('list_vault_entries', { vaultRoot: root });
      await indexNoteEmbeddings(root, ['README.md', 'notes/readme-old.md', 'vehicles.md', 'animals.md']);
      window.__record = mount({ vaultRoot: root, entries, recents: [{ relativePath: 'animals.md', at: 1 }] });
    }, vaultRoot);

    const dialog = page.getByRole('dialog', { name: 'Quick open file' });
    const input = dialog.getByLabel('Quick open filter');
    const rows = dialog.getByRole('option');
    const selected = dialog.locator('[aria-selected="true"] .quick-open-name');
    await dialog.waitFor({ timeout: UI_LIMIT_MS });
    await page.waitForFunction(() => document.activeElement?.getAttribute('aria-label') === 'Quick open filter');
    // The recent note first, then the others by path ignoring case; the excluded note never.
    assert.deepEqual(await dialog.locator('.quick-open-name').allTextContents(), ['animals.md', 'readme-old.md', 'README.md', 'vehicles.md']);
    assert.equal(await dialog.locator('[aria-selected="true"] .quick-open-badge').textContent(), 'Recent');

    await input.pressSequentially('readme');
    assert.deepEqual(await dialog.locator('.quick-open-name').allTextContents(), ['README.md', 'readme-old.md']);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    assert.equal(await selected.textContent(), 'readme-old.md');
    await page.keyboard.press('ArrowUp');
    assert.equal(await selected.textContent(), 'README.md');
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.__record.picks), ['README.md']);

    await page.evaluate(() => window.__record.reopen());
    await input.waitFor();
    assert.equal(await input.inputValue(), '', 'every opening starts with an empty filter');
    await input.pressSequentially('~quick car');
    await dialog.locator('.quick-open-badge', { hasText: 'Match' }).first().waitFor({ timeout: UI_LIMIT_MS });
    const names = await dialog.locator('.quick-open-name').allTextContents();
    assert.equal(names[0], 'vehicles.md');
    assert.ok(!names.includes('hidden.md'), 'a note kept out of search is never listed');
    assert.equal(await rows.count(), names.length);
    await page.keyboard.press('Enter');
    await dialog.waitFor({ state: 'detached' });

    await page.evaluate(() => window.__record.reopen());
    await input.waitFor();
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => ({ picks: window.__record.picks, closes: window.__record.closes })), {
      picks: ['README.md', 'vehicles.md'],
      closes: 1,
    });
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
});
