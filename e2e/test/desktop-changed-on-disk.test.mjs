// The open note replaced on disk while the desktop window holds unsaved edits to it, as an editor
// saving beside it or `git checkout` does (a new file renamed over the note): the window asks in
// its native dialog before anything is written, and "Save mine as a new note" keeps both texts.
import assert from 'node:assert/strict';
import { access, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { OPEN_WELCOME_NOTE, runInDesktopPage } from '../lib/desktopPage.mjs';

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-changed-on-disk-'));
});

after(() => rm(scratch, { recursive: true, force: true }));

const THEIRS = '# Welcome\n\nRewritten by another program.\n';

const SCRIPT = `
${OPEN_WELCOME_NOTE}
  const bridge = (cmd, args) => window.webkit.messageHandlers.bridge.postMessage({ cmd, args });
  const root = localStorage.getItem('quillstack.saveFolderRoot');
  await keys('text: my words', () => editorText().endsWith(' my words'));
  const typed = editorText();
  // The test beside the page renames another text over the note once this file appears.
  await bridge('write_vault_markdown_file', { vaultRoot: root, relativePath: 'rename-over-now.txt', content: 'x' });
  const renamed = async () => bridge('read_vault_markdown_file', { vaultRoot: root, relativePath: 'renamed.txt' }).then(() => true, () => false);
  const end = Date.now() + 60000;
  while (!(await renamed()) && Date.now() < end) await wait(100);
  // The watch may see the change and ask first; otherwise the save meets it and asks.
  await wait(2500);
  noteEditorView().focus();
  const status = () => (document.querySelector('.qv-message-status') || { textContent: '' }).textContent;
  const saved = () => status().startsWith('Saved your text as');
  await keys('Control+s', () => true);
  await wait(1500);
  for (let i = 0; i < 5 && !saved(); i++) await keys('alt+s', saved);
  return {
    typed,
    status: status(),
    title: (document.querySelector('.qv-viewer-title') || {}).textContent,
    errorLine: (document.querySelector('.qv-message-error') || { textContent: null }).textContent,
  };
`;

describe('a note renamed over on disk while the desktop window has edits to it', () => {
  test('asks in the native dialog, and "Save mine as a new note" keeps both texts', async () => {
    let vault;
    const result = await runInDesktopPage(scratch, SCRIPT, {
      windowManager: true,
      alongside: async (home) => {
        vault = path.join(home, 'Documents', 'QuillstackVault');
        const end = Date.now() + 200_000;
        for (;;) {
          try {
            await access(path.join(vault, 'rename-over-now.txt'));
            break;
          } catch {
            if (Date.now() > end) return;
            await new Promise((r) => setTimeout(r, 100));
          }
        }
        await writeFile(path.join(vault, 'README.md.new'), THEIRS);
        await rename(path.join(vault, 'README.md.new'), path.join(vault, 'README.md'));
        await writeFile(path.join(vault, 'renamed.txt'), 'done');
      },
    });
    assert.equal(result.status, 'Saved your text as "README (my version).md"; "README.md" keeps the version on disk.');
    assert.equal(result.errorLine, null);
    assert.equal(result.title, 'README (my version).md');
    assert.equal(await readFile(path.join(vault, 'README.md'), 'utf8'), THEIRS, "the other program's text stays");
    const mine = await readFile(path.join(vault, 'README (my version).md'), 'utf8');
    assert.ok(mine.includes(result.typed), 'the edits are in the new note');
  });
});
