// The stand-in pack archive server: HTTPS on the address the e2e build's catalogue points at,
// with the stand-in certificate authority that the e2e build trusts for pack downloads. Each
// path answers with the archive the test gave it; a path can be held until the test lets it go.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import https from 'node:https';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { listenWhenFree } from '../lib/listen.mjs';

const run = promisify(execFile);

export const PACK_ARCHIVE_PORT = 47815;
export const PACK_ARCHIVE_ORIGIN = `https://127.0.0.1:${PACK_ARCHIVE_PORT}`;

/** A ZIP archive (Deflate, made with `zip`) of `files`: { 'start-here.md': '...' }, in their order. */
export async function makePackZip(files) {
  const dir = await mkdtemp(path.join(os.tmpdir(), 'qs-pack-zip-'));
  try {
    const src = path.join(dir, 'src');
    for (const [name, text] of Object.entries(files)) {
      const file = path.join(src, name);
      await mkdir(path.dirname(file), { recursive: true });
      await writeFile(file, text);
    }
    await run('zip', ['-q', '-9', path.join(dir, 'pack.zip'), ...Object.keys(files)], { cwd: src, timeout: 20_000 });
    return await readFile(path.join(dir, 'pack.zip'));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

/** `tls` holds the server certificate ({ key, cert }), for example `good` of makeStandInCertificates. */
export async function startPackArchiveServer(tls) {
  const archives = new Map();
  const held = new Map();
  const requests = [];
  const server = https.createServer(tls, async (req, res) => {
    requests.push(req.url);
    const hold = held.get(req.url);
    if (hold) await hold.promise;
    const body = archives.get(req.url);
    if (!body) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not here');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'application/zip', 'Content-Length': body.length });
    res.end(body);
  });
  await listenWhenFree(server, PACK_ARCHIVE_PORT);
  return {
    requests,
    url: (urlPath) => `${PACK_ARCHIVE_ORIGIN}${urlPath}`,
    serve(urlPath, body) {
      archives.set(urlPath, body);
    },
    /** Requests for the path wait until the returned function is called. */
    hold(urlPath) {
      let release;
      const promise = new Promise((r) => (release = r));
      held.set(urlPath, { promise });
      return () => {
        held.delete(urlPath);
        release();
      };
    },
    close() {
      for (const urlPath of [...held.keys()]) held.delete(urlPath);
      server.closeAllConnections();
      return new Promise((resolve) => server.close(resolve));
    },
  };
}
