// A library whose notes carry front matter that the YAML library once crashed on, after it had
// reported the block's problem: the desktop window runs the commands in its own process, so it
// must open the library, show the notes in the tree and find them by keyword.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { pageWaits, runInDesktopPage } from '../lib/desktopPage.mjs';
import { PRESS_IN_PAGE } from '../lib/visibleClick.mjs';

const BLOCKS = ['title: x\n? k:\t-', '? -*:\t-', '? ::\t\0', '?\n -:\t-'];

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-front-matter-'));
});

after(() => rm(scratch, { recursive: true, force: true }));

const SCRIPT = `
  ${pageWaits(90_000, 50)}
  ${PRESS_IN_PAGE}
  const button = (name) =>
    [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
  const press = (name) => pressElement(button(name), name);
  const bridge = (cmd, args) => window.webkit.messageHandlers.bridge.postMessage({ cmd, args });
  const rows = () => [...document.querySelectorAll('.qv-tree-name')].map((n) => n.textContent);
  await until(() => button('Get started'), 'the first-run screen');
  press('Get started');
  await until(() => button('Skip for now'), 'the packs offer');
  press('Skip for now');
  await until(() => rows().includes('note3.md'), 'the notes in the tree');
  const root = localStorage.getItem('quillstack.saveFolderRoot');
  const found = await bridge('search_vault_by_keyword_frequency', { vaultRoot: root, query: 'okapi' });
  return { rows: rows(), status: found.status, found: found.value.map((hit) => hit.relativePath).sort() };
`;

describe('a library holding front matter the YAML library once crashed on', () => {
  test('opens in the desktop window, lists its notes and finds them', async () => {
    const home = await mkdtemp(path.join(scratch, 'home-'));
    const vault = path.join(home, 'Documents', 'QuillstackVault');
    await mkdir(vault, { recursive: true });
    await Promise.all(BLOCKS.map((block, i) => writeFile(path.join(vault, `note${i}.md`), `---\n${block}\n---\nokapi ${i}\n`)));
    const result = await runInDesktopPage(scratch, SCRIPT, { home });
    for (let i = 0; i < BLOCKS.length; i++) assert.ok(result.rows.includes(`note${i}.md`), `note${i}.md is listed`);
    assert.equal(result.status, 'ok');
    assert.deepEqual(result.found, ['note0.md', 'note1.md', 'note2.md', 'note3.md']);
  });
});
