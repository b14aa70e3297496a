// Where the tests find the programs and files they drive; each can be moved by an environment
// variable, relative paths counting from this folder.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const e2eDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = path.resolve(e2eDir, '..');

const fromE2e = (p) => path.resolve(e2eDir, p);

// The programs of the e2e build preset, whose outside services are the stand-ins of stand-ins/.
export const e2eBuild = fromE2e(process.env.QS_E2E_BUILD ?? '../build-e2e');
export const hostBin = fromE2e(process.env.QS_HOST_BIN ?? path.join(e2eBuild, 'src/shell/browser/quillstack-host'));
// The front-end build that was embedded into the host, to check the page's script hashes against.
export const webDist = fromE2e(process.env.QS_WEB_DIST ?? path.join(e2eBuild, 'web-dist'));
export const chromiumBin = process.env.QS_CHROMIUM ?? '/usr/bin/chromium';
