// The model host on 127.0.0.1 for the browser tests: serves a folder in the runtime's
// `{model}/resolve/{revision}/` layout over plain HTTP. A test can make one file fail with a
// status or hold its download until it lets it go; a request for one range of a file is answered
// as the real host answers it; every request is logged with its status.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { listenWhenFree } from '../lib/listen.mjs';

export const MODEL_HOST_PORT = 47814;

const TYPES = { '.json': 'application/json', '.onnx': 'application/octet-stream' };

/** Starts the stand-in over `root`; `origins` are the page origins that get CORS answers. */
export async function startModelHost({ root, port = MODEL_HOST_PORT, origins = [] } = {}) {
  const allowed = new Set(origins);
  const failures = new Map(); // URL path -> status
  const holds = new Map(); // URL path -> { promise, release }
  const requests = [];

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, `http://127.0.0.1:${port}`);
    const entry = { method: req.method, path: url.pathname, origin: req.headers.origin ?? null, status: 0 };
    requests.push(entry);
    const answer = (status, headers = {}) => {
      entry.status = status;
      res.writeHead(status, headers);
    };
    const origin = req.headers.origin;
    if (origin && allowed.has(origin)) {
      res.setHeader('Access-Control-Allow-Origin', origin);
      res.setHeader('Vary', 'Origin');
      res.setHeader('Access-Control-Expose-Headers', 'Content-Length, Content-Range, Accept-Ranges, ETag');
    }
    if (req.method === 'OPTIONS') {
      if (origin && allowed.has(origin)) {
        res.setHeader('Access-Control-Allow-Methods', 'GET, HEAD');
        res.setHeader('Access-Control-Allow-Headers', req.headers['access-control-request-headers'] ?? '');
      }
      answer(204);
      return res.end();
    }
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      answer(405);
      return res.end();
    }
    // The runtime first asks each file's size with a one-byte range; only the download is held.
    const hold = req.headers.range ? undefined : holds.get(url.pathname);
    if (hold) await hold.promise;
    if (failures.has(url.pathname)) {
      answer(failures.get(url.pathname), { 'Content-Type': 'text/plain' });
      return res.end('Entry not found');
    }
    let file;
    let part = {};
    try {
      file = path.resolve(root, `.${decodeURIComponent(url.pathname)}`);
      if (!file.startsWith(path.resolve(root) + path.sep)) throw new Error('outside');
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      // Any range but one within the file gets the whole file.
      const range = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range ?? '');
      const first = range ? Number(range[1]) : 0;
      const last = range && range[2] !== '' ? Math.min(Number(range[2]), info.size - 1) : info.size - 1;
      const partial = range !== null && first <= last;
      answer(partial ? 206 : 200, {
        'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': partial ? last - first + 1 : info.size,
        'Accept-Ranges': 'bytes',
        ...(partial ? { 'Content-Range': `bytes ${first}-${last}/${info.size}` } : {}),
        'Cache-Control': 'no-store',
      });
      if (partial) part = { start: first, end: last };
    } catch {
      answer(404, { 'Content-Type': 'text/plain' });
      return res.end('Entry not found');
    }
    if (req.method === 'HEAD') return res.end();
    createReadStream(file, part).pipe(res);
  });
  await listenWhenFree(server, port);

  return {
    base: `http://127.0.0.1:${port}`,
    requests,
    allowOrigin(o) {
      allowed.add(o);
    },
    /** Answers every later request for this URL path with `status`, until the returned function is called. */
    fail(urlPath, status = 404) {
      failures.set(urlPath, status);
      return () => failures.delete(urlPath);
    },
    /** Holds every download of this URL path (not its size checks) until the returned function is called. */
    hold(urlPath) {
      let release;
      const promise = new Promise((r) => (release = r));
      holds.set(urlPath, { promise });
      return () => {
        holds.delete(urlPath);
        release();
      };
    },
    async close() {
      server.closeAllConnections();
      await new Promise((r) => server.close(r));
    },
  };
}
