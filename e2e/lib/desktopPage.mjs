// Runs one script in the real page of the desktop window (WebKitGTK) through the e2e build's
// quillstack_page_script under a private Xvfb server, with a home of its own inside `scratch`.
import { execFile } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, repoDir } from './paths.mjs';

const pageScriptBin = process.env.QS_PAGE_SCRIPT_BIN ?? path.join(buildDir, 'src/shell/gtk/quillstack_page_script');
const withXvfb = path.join(repoDir, 'src/shell/gtk/with_xvfb.py');

export const DESKTOP_PAGE_ORIGIN = 'quillstack://app';

/**
 * `body` is the body of an async function; its result comes back parsed from JSON. With
 * `windowManager` the window is managed (and so focused) as on a desktop, which real key presses
 * need. `onHome` learns the home folder before the program starts (a benchmark finds the
 * program's processes by it).
 */
export async function runInDesktopPage(scratch, body, { windowManager = false, timeout = 300_000, onHome } = {}) {
  const file = path.join(scratch, `script-${Date.now()}.js`);
  await writeFile(file, body);
  const home = await mkdtemp(path.join(scratch, 'home-'));
  onHome?.(home);
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GSETTINGS_BACKEND: 'memory',
  };
  const args = [withXvfb, ...(windowManager ? ['--window-manager'] : []), pageScriptBin, file];
  const { stdout } = await promisify(execFile)('/usr/bin/python3', args, {
    env,
    timeout,
    maxBuffer: 16 * 1024 * 1024,
  });
  return JSON.parse(stdout.trim().split('\n').at(-1));
}
