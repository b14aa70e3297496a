// Where the tests find the programs and files they drive; each can be moved by an environment
// variable, relative paths counting from this folder.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const e2eDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = path.resolve(e2eDir, '..');

const fromE2e = (p) => path.resolve(e2eDir, p);

export const hostBin = fromE2e(process.env.QS_HOST_BIN ?? '../build/src/shell/browser/quillstack-host');
// The front-end build that was embedded into the host, to check the page's script hashes against.
export const webDist = fromE2e(process.env.QS_WEB_DIST ?? '../build/web-dist');
export const chromiumBin = process.env.QS_CHROMIUM ?? '/usr/bin/chromium';
