// The vault folder renamed away while the desktop window has a note with unsaved edits open:
// Control+S keeps the text on screen, says which folder is gone and why nothing was saved, "Save
// as…" writes the text where the user picks in the native save dialog, and only "Close library"
// goes back to the first-run screen.
import assert from 'node:assert/strict';
import { access, mkdtemp, readFile, rename, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { OPEN_WELCOME_NOTE, runInDesktopPage } from '../lib/desktopPage.mjs';

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-lost-vault-'));
});

after(() => rm(scratch, { recursive: true, force: true }));

const SCRIPT = `
${OPEN_WELCOME_NOTE}
  const bridge = (cmd, args) => window.webkit.messageHandlers.bridge.postMessage({ cmd, args });
  await keys('text: kept words', () => editorText().endsWith(' kept words'));
  const root = localStorage.getItem('quillstack.saveFolderRoot');
  // The test beside the page renames the folder once this note appears in it.
  await bridge('write_vault_markdown_file', { vaultRoot: root, relativePath: 'vanish-now.md', content: 'x' });
  const end = Date.now() + 60000;
  while ((await bridge('vault_root_is_accessible', { vaultRoot: root })) && Date.now() < end) await wait(100);
  noteEditorView().focus();
  const notice = () => document.querySelector('.qv-workspace-notice');
  await keys('Control+s', () => notice());
  // The save says why nothing was written, and where to turn instead.
  const errorText = () => (document.querySelector('.qv-message-error') || { textContent: '' }).textContent.replace(/Dismiss$/, '');
  await until(() => errorText(), 'the save to say why it did nothing', 20000);
  const seen = {
    root,
    notice: notice() ? notice().querySelector('p').textContent : null,
    text: editorText(),
    errorLine: errorText(),
  };
  noteEditorView().contentDOM.blur();
  press('Save as…');
  // The native save dialog takes the focus; Return saves under the name it offers.
  await wait(1500);
  const saved = () => /Saved a copy as /.test(document.body.innerText);
  for (let i = 0; i < 5 && !saved(); i++) await keys('Return', saved);
  seen.status = (document.querySelector('.qv-message-status') || { textContent: null }).textContent;
  seen.textAfterCopy = editorText();
  seen.firstRunBeforeClose = Boolean(button('Get started'));
  press('Close library');
  await until(() => button('Get started'), 'the first-run screen after closing', 20000);
  seen.closed = true;
  return seen;
`;

describe('a vault folder that disappears under the desktop window', () => {
  test('keeps the unsaved note, names the folder, saves a copy through the native dialog, closes when told', async () => {
    let home;
    const result = await runInDesktopPage(scratch, SCRIPT, {
      windowManager: true,
      alongside: async (h) => {
        home = h;
        const vault = path.join(h, 'Documents', 'QuillstackVault');
        const end = Date.now() + 200_000;
        for (;;) {
          try {
            await access(path.join(vault, 'vanish-now.md'));
            break;
          } catch {
            if (Date.now() > end) return;
            await new Promise((r) => setTimeout(r, 100));
          }
        }
        await rename(vault, `${vault}-renamed`);
      },
    });
    const vault = path.join(home, 'Documents', 'QuillstackVault');
    assert.equal(result.root, vault);
    assert.equal(
      result.notice,
      `The library folder ${vault} is no longer there. Your unsaved text is kept here: save it somewhere else, or put the folder back and press Refresh.`,
    );
    assert.ok(result.text.endsWith(' kept words'), 'the typed words are still in the editor');
    assert.equal(
      result.errorLine,
      'Not saved: the library folder is gone, so the note cannot be written there. Use "Save as…" in the notice above to keep your text in another place.',
      'no raw system error beside the notice, but why the save did nothing',
    );
    // The dialog opens in a folder of the user's own and offers the note's name.
    const copyPath = /^Saved a copy as (.+)\.$/.exec(result.status ?? '')?.[1];
    assert.ok(copyPath && copyPath.startsWith(home) && path.basename(copyPath) === 'README.md', result.status);
    assert.equal(await readFile(copyPath, 'utf8'), result.textAfterCopy);
    assert.equal(result.firstRunBeforeClose, false, 'the vault stayed open until Close library');
    assert.equal(result.closed, true);
  });
});
