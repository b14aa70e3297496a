// What the host answers to requests that a browser page, or anything else on this machine,
// could send it: only the page it printed the address of may call.
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { startHost } from '../lib/host.mjs';
import { invokeRequest, request } from '../lib/http.mjs';
import { webDist } from '../lib/paths.mjs';

let host;
before(async () => {
  host = await startHost();
});
after(async () => {
  await host?.stop();
});

describe('calls', () => {
  test('each guard refuses on its own, and the call goes through when all are met', async () => {
    const wrongKey = host.key.replace(/.$/, (c) => (c === '0' ? '1' : '0'));
    const cases = [
      { what: 'all checks met', headers: {}, status: 200 },
      { what: 'the name instead of the address', headers: { Host: `localhost:${host.port}` }, status: 200 },
      { what: 'own origin', headers: { Origin: host.origin }, status: 200 },
      { what: 'no key', headers: { 'X-Quillstack-Key': '' }, status: 403 },
      { what: 'wrong key', headers: { 'X-Quillstack-Key': wrongKey }, status: 403 },
      { what: 'key in another case', headers: { 'X-Quillstack-Key': host.key.toUpperCase() }, status: host.key.toUpperCase() === host.key ? 200 : 403 },
      { what: 'rebound Host', headers: { Host: `evil.example:${host.port}` }, status: 403 },
      { what: 'Host on another port', headers: { Host: `127.0.0.1:${host.port + 1}` }, status: 403 },
      { what: 'foreign origin', headers: { Origin: 'http://evil.example' }, status: 403 },
      { what: 'opaque origin', headers: { Origin: 'null' }, status: 403 },
    ];
    for (const c of cases) {
      const res = await invokeRequest(host, 'nope', {}, c.headers);
      assert.equal(res.status, c.status, c.what);
      if (c.status === 200) {
        assert.equal(res.headers['x-reply-status'], 'error', c.what);
        assert.equal(JSON.parse(res.body), 'Command nope not found', c.what);
      } else {
        assert.equal(res.headers['x-reply-status'], undefined, `${c.what}: nothing reached the channel`);
      }
    }
  });

  test('calls made all at once are each answered once, with their own answer', async () => {
    const calls = Array.from({ length: 80 }, (_, i) =>
      i % 2
        ? {
            cmd: 'extract_pdf_plain_text_from_path',
            args: { absolutePath: i },
            text: 'invalid args `absolutePath` for command `extract_pdf_plain_text_from_path`: invalid type: integer `' + i + '`, expected a string',
          }
        : { cmd: `nope${i}`, args: {}, text: `Command nope${i} not found` },
    );
    const answers = await Promise.all(calls.map((c) => invokeRequest(host, c.cmd, c.args)));
    answers.forEach((res, i) => {
      assert.equal(res.status, 200, calls[i].cmd);
      assert.equal(JSON.parse(res.body), calls[i].text);
    });
  });

  test('a body that is not a call is answered as a failed call', async () => {
    for (const body of ['', '{', '[]', '{"args":{}}', '{"cmd":1}']) {
      const res = await request(host.port, {
        method: 'POST',
        path: '/__ipc/invoke',
        headers: { 'X-Quillstack-Key': host.key },
        body,
      });
      assert.equal(res.status, 400, body);
      assert.equal(res.headers['x-reply-status'], 'error', body);
      assert.equal(typeof JSON.parse(res.body), 'string', body);
    }
  });
});

describe('event stream', () => {
  test('opens only with the key, sent in a header as on every call', async () => {
    const keyed = { 'X-Quillstack-Key': host.key };
    const open = await request(host.port, { path: '/__ipc/events', headers: keyed, keepOpen: true });
    assert.equal(open.status, 200);
    assert.match(open.headers['content-type'], /^text\/event-stream/);
    const refused = [
      { path: '/__ipc/events' },
      { path: '/__ipc/events', headers: { 'X-Quillstack-Key': '' } },
      { path: '/__ipc/events', headers: { 'X-Quillstack-Key': `${host.key}0` } },
      // A key in the address is no key: it would land in request logs.
      { path: `/__ipc/events?key=${host.key}` },
    ];
    for (const r of refused) {
      const res = await request(host.port, r);
      assert.equal(res.status, 403, JSON.stringify(r));
    }
    const rebound = await request(host.port, {
      path: '/__ipc/events',
      headers: { ...keyed, Host: `evil.example:${host.port}` },
    });
    assert.equal(rebound.status, 403);
  });
});

describe('assets', () => {
  test('every file of the build is served as built, typed, and with a policy on the page only', async () => {
    const files = (await readdir(webDist, { recursive: true, withFileTypes: true }))
      .filter((e) => e.isFile())
      .map((e) => '/' + path.relative(webDist, path.join(e.parentPath ?? e.path, e.name)));
    assert.ok(files.includes('/index.html'));
    const typeOf = {
      '.html': 'text/html',
      '.js': 'text/javascript',
      '.css': 'text/css',
      '.webp': 'image/webp',
      '.json': 'application/json',
      '.svg': 'image/svg+xml',
    };
    for (const file of files) {
      const res = await request(host.port, { path: file, headers: { 'Accept-Encoding': 'gzip, deflate, br' } });
      assert.equal(res.status, 200, file);
      assert.equal(res.headers['content-encoding'], undefined, `${file} is sent uncompressed`);
      const expected = await readFile(path.join(webDist, file));
      // Pages are normalised when they are embedded (an empty attribute gets its ="").
      if (file.endsWith('.html')) assert.match(res.body.toString(), /<div id="root">/, file);
      else assert.ok(res.body.equals(expected), `${file} bytes`);
      const type = typeOf[path.extname(file)];
      if (type) assert.equal(res.headers['content-type'], type, file);
      assert.equal('content-security-policy' in res.headers, file.endsWith('.html'), `${file} policy header`);
    }
  });

  test('any path that names no file is the root page, with its policy', async () => {
    const root = await request(host.port, { path: '/' });
    for (const pathname of ['/', '/index.html', '/settings', '/no/such/page/', '/%69ndex.html']) {
      const res = await request(host.port, { path: pathname });
      assert.equal(res.status, 200, pathname);
      assert.equal(res.headers['content-type'], 'text/html', pathname);
      assert.ok(res.body.equals(root.body), pathname);
      assert.equal(res.headers['content-security-policy'], root.headers['content-security-policy'], pathname);
    }
  });

  test('the host paths are not pages', async () => {
    assert.equal((await request(host.port, { path: '/__ipc/invoke' })).status, 404);
    assert.equal((await request(host.port, { path: '/__ipc/other' })).status, 404);
    assert.equal((await request(host.port, { method: 'POST', path: '/' })).status, 405);
    assert.equal((await request(host.port, { path: '/', headers: { Host: `evil.example:${host.port}` } })).status, 403);
  });
});
