// Runs a script in the real page of the desktop window (WebKitGTK, the e2e build's desktop host)
// under a private Xvfb server, with a home of its own under `scratch`, and answers what the
// script returned.
import { execFile } from 'node:child_process';
import { mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { buildDir, repoDir } from './paths.mjs';

const pageScriptBin = process.env.QS_PAGE_SCRIPT_BIN ?? path.join(buildDir, 'src/shell/gtk/quillstack_page_script');
const withXvfb = path.join(repoDir, 'src/shell/gtk/with_xvfb.py');

export async function runInDesktopPage(scratch, body) {
  const file = path.join(scratch, 'script.js');
  await writeFile(file, body);
  const home = await mkdtemp(path.join(scratch, 'home-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GSETTINGS_BACKEND: 'memory',
  };
  const { stdout } = await promisify(execFile)('/usr/bin/python3', [withXvfb, pageScriptBin, file], {
    env,
    timeout: 150_000,
    maxBuffer: 16 * 1024 * 1024,
  });
  return JSON.parse(stdout.trim().split('\n').at(-1));
}
