// Runs one script in the real page of the desktop window (WebKitGTK) through the e2e build's
// quillstack_page_script under a private Xvfb server, with a home of its own inside `scratch`.
import { execFile } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { NOTE_EDITOR_IN_PAGE } from './noteEditor.mjs';
import { buildDir, repoDir } from './paths.mjs';
import { PRESS_IN_PAGE } from './visibleClick.mjs';

const pageScriptBin = process.env.QS_PAGE_SCRIPT_BIN ?? path.join(buildDir, 'src/shell/gtk/quillstack_page_script');
const withXvfb = path.join(repoDir, 'scripts/with_xvfb.py');

export const DESKTOP_PAGE_ORIGIN = 'quillstack://app';

/**
 * `body` is the body of an async function; its result comes back parsed from JSON. With
 * `windowManager` the window is managed (and so focused) as on a desktop, which real key presses
 * need. `home` is a home folder of the caller's, to look at what the program left there;
 * `onHome` learns the home folder before the program starts (a benchmark finds the program's
 * processes by it). `alongside(home)` runs beside the page, for what the page cannot do to its own
 * machine (a folder renamed under it); the run ends when both have. `program` is another build's
 * page-script program, to look at a build with other settings than the e2e build's.
 */
export async function runInDesktopPage(
  scratch,
  body,
  { windowManager = false, timeout = 300_000, home: givenHome, alongside = null, onHome, program = pageScriptBin } = {},
) {
  const file = path.join(scratch, `script-${Date.now()}.js`);
  await writeFile(file, body);
  const home = givenHome ?? (await mkdtemp(path.join(scratch, 'home-')));
  onHome?.(home);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GSETTINGS_BACKEND: 'memory',
    // The page's own limit ends a script that hangs with its message, before `timeout` kills it.
    QS_PAGE_SCRIPT_SECONDS: String(Math.max(1, Math.floor(timeout / 1000) - 20)),
  };
  const args = [withXvfb, ...(windowManager ? ['--window-manager'] : []), program, file];
  const page = promisify(execFile)('/usr/bin/python3', args, {
    env,
    timeout,
    maxBuffer: 16 * 1024 * 1024,
  });
  const [{ stdout }] = await Promise.all([page, alongside ? alongside(home) : null]);
  return JSON.parse(stdout.trim().split('\n').at(-1));
}

// The small waits a script in the page uses: `wait(ms)`, and `until(check, what, ms)`, which looks
// at `check` every `stepMs` and fails naming `what` once `timeoutMs` (or its own `ms`) has passed.
export function pageWaits(timeoutMs, stepMs) {
  return `
  const wait = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (check, what, ms = ${timeoutMs}) => {
    const end = Date.now() + ms;
    while (!check()) {
      if (Date.now() > end) throw new Error(what + ' did not happen');
      await wait(${stepMs});
    }
  };`;
}

// What every script starts with: the note editor's text and selection, small waits, real keys,
// and the first run's welcome note open in the source view with the caret at its end.
export const OPEN_WELCOME_NOTE = `
  ${NOTE_EDITOR_IN_PAGE}
  ${pageWaits(90_000, 50)}
  // Keys reach the page one after the other, each after the page answered the one before: a
  // busy machine takes its time, so each request waits for what it should do (typing up to 90 s,
  // a chord up to 20 s, so that a chord doing nothing still ends the script in time).
  const keys = async (request, done) => {
    window.postMessage({ quillstackScriptKeys: request }, '*');
    const end = Date.now() + (request.startsWith('text:') ? 90000 : 20000);
    while (!done() && Date.now() < end) await wait(50);
    await wait(300);
  };
  const changes = (read) => {
    const was = read();
    return () => read() !== was;
  };
  const button = (name) =>
    [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
  // A person can press only what shows on top at its centre.
  ${PRESS_IN_PAGE}
  const press = (name) => pressElement(button(name), name);
  await until(() => button('Get started'), 'the first-run screen');
  press('Get started');
  await until(() => button('Skip for now'), 'the packs offer');
  press('Skip for now');
  await until(() => (document.querySelector('.qv-viewer-title') || {}).textContent === 'README.md', 'the welcome note');
  // The note is read (and shown in the preview) a while after its title shows.
  await until(() => /Welcome/.test((document.querySelector('.qv-viewer-preview') || { innerText: '' }).innerText), 'the note read');
  press('Source');
  await until(() => editorText(), 'the source view');
  selectInEditor(editorText().length);
  const start = editorText();
`;
