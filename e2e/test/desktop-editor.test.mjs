// The note editor in the desktop window (WebKitGTK under Xvfb, real key presses): undo and redo
// in the source view, and no click or script that reloads the page or takes it elsewhere while
// edits are unsaved.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { OPEN_WELCOME_NOTE, runInDesktopPage } from '../lib/desktopPage.mjs';

let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-editor-'));
});

after(() => rm(scratch, { recursive: true, force: true }));

describe('the note editor in the desktop window', () => {
  test('Control+Z undoes typed words and a bold command, Control+Shift+Z and Control+Y redo', async () => {
    const result = await runInDesktopPage(
      scratch,
      `${OPEN_WELCOME_NOTE}
      const seen = {};
      const text = () => editorText().slice(start.length);
      await keys('text: alpha beta gamma', () => text() === ' alpha beta gamma');
      seen.typed = text();
      await keys('Control+z', changes(text));
      seen.undone = text();
      await keys('Control+Shift+z', changes(text));
      seen.redone = text();
      const at = start.length + ' alpha '.length;
      selectInEditor(at, at + 4);
      await keys('Control+b', changes(text));
      seen.bold = text();
      await keys('Control+z', changes(text));
      seen.unbolded = text();
      seen.selection = editorSelection().map((offset) => offset - start.length);
      await keys('Control+y', changes(text));
      seen.rebolded = text();
      return seen;`,
      { windowManager: true },
    );
    assert.deepEqual(result, {
      typed: ' alpha beta gamma',
      undone: ' alpha beta ',
      redone: ' alpha beta gamma',
      bold: ' alpha **beta** gamma',
      unbolded: ' alpha beta gamma',
      selection: [7, 11],
      rebolded: ' alpha **beta** gamma',
    });
  });

  test("Control+F finds in the note: the editor's find in Source, the find bar over the rendered text in Preview", async () => {
    const result = await runInDesktopPage(
      scratch,
      `${OPEN_WELCOME_NOTE}
      const seen = {};
      const field = () => document.querySelector('.cm-search input[name="search"]');
      await keys('Control+f', () => field() !== null);
      seen.sourcePanel = field() !== null && document.activeElement === field();
      await keys('text: Welcome', () => document.querySelectorAll('.cm-searchMatch').length > 0);
      seen.sourceMatches = document.querySelectorAll('.cm-searchMatch').length > 0;
      await keys('Escape', () => field() === null);
      press('Preview');
      await until(() => document.querySelector('.markdown-preview'), 'the preview');
      const bar = () => document.querySelector('.qv-find-bar input');
      await keys('Control+f', () => bar() !== null);
      seen.previewBar = bar() !== null && document.activeElement === bar();
      await keys('text: Welcome', () => /of/.test((document.querySelector('.qv-find-count') || {}).textContent || ''));
      seen.count = document.querySelector('.qv-find-count').textContent;
      seen.highlights = typeof CSS !== 'undefined' && 'highlights' in CSS ? CSS.highlights.get('qv-find-match')?.size ?? 0 : -1;
      return seen;`,
      { windowManager: true },
    );
    assert.equal(result.sourcePanel, true);
    assert.equal(result.sourceMatches, true);
    assert.equal(result.previewBar, true);
    assert.match(result.count, /^1 of \d+$/);
    assert.ok(result.highlights > 0, `${result.highlights} marked matches`);
  });

  test('no link click and no script reloads the page or takes it elsewhere; the unsaved edit stays', async () => {
    const result = await runInDesktopPage(
      scratch,
      `${OPEN_WELCOME_NOTE}
      // The links go at the top of the note, where the preview shows them without a scroll.
      const links = ['[empty]()', '[hash](#)', '[query](?a=1)', '[root](/)', '[dot](./)'];
      selectInEditor(0);
      await keys('text:' + links.join(' ') + '\\nNot saved yet.\\n\\n', () => editorText().includes('Not saved yet.'));
      const edited = editorText();
      window.__samePage = 'still here';
      const steps = [];
      const check = async (what) => {
        await wait(600);
        steps.push([what, window.__samePage === 'still here', location.href]);
      };
      press('Preview');
      await until(() => document.querySelector('.qv-viewer-preview a'), 'the preview');
      for (const name of ['empty', 'hash', 'query', 'root', 'dot']) {
        const link = [...document.querySelectorAll('.qv-viewer-preview a')].find((a) => a.textContent === name);
        pressElement(link, 'the link ' + name);
        await check('a click on ' + name);
      }
      const made = document.createElement('a');
      made.href = '?from=script';
      document.querySelector('.qv-viewer-preview').appendChild(made);
      made.click();
      await check('a link a script put into the page');
      const loose = document.createElement('a');
      loose.href = '/elsewhere';
      loose.click();
      await check('a link never put into the page');
      location.reload();
      await check('a reload');
      location.assign('?a=2');
      await check('another query');
      const form = document.createElement('form');
      form.action = '/';
      document.body.appendChild(form);
      form.submit();
      await check('a form');
      press('Source');
      await until(() => editorText() !== null, 'the source view again');
      return { steps, kept: editorText() === edited, edited: edited.includes('Not saved yet.'), start: edited.slice(0, 80) };`,
      { windowManager: true },
    );
    const href = result.steps[0][2];
    for (const [what, same, at] of result.steps) {
      assert.ok(same, `the page is the same document after ${what}`);
      assert.equal(at, href, `the address after ${what}`);
    }
    assert.deepEqual([result.kept, result.edited], [true, true], `the note begins: ${JSON.stringify(result.start)}`);
  });
});
