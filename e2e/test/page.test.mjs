// The loopback host's page in headless Chromium: the real page, its policy, and calls and
// events through the page's own command door.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { ipcScript } from '../lib/ipcBundle.mjs';
import { firstFrameScripts, laterScripts, LATER_SCREENS, openLaterScreensScript, SIGN_IN_MARK } from '../lib/laterScripts.mjs';
import { webDist } from '../lib/paths.mjs';

const MISSING_VAULT_ROOT = 'invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key vaultRoot';

let host;
let browser;
let ipc;

before(async () => {
  [host, browser, ipc] = await Promise.all([startHost({ args: ['--events-from-stdin'] }), launchBrowser(), ipcScript()]);
});

after(async () => {
  await browser?.close();
  if (host) assert.deepEqual(await host.stop(), { code: 0, signal: null });
});

async function withPage(url, use) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    const response = await page.goto(url, { waitUntil: 'load' });
    return await use(page, response, errors);
  } finally {
    await page.close();
  }
}

// One per script file, and one per inline script of index.html (the starting theme, the entry's start).
async function scriptHashes() {
  const entries = await readdir(webDist, { recursive: true, withFileTypes: true });
  const sha256 = (content) => `'sha256-${createHash('sha256').update(content).digest('base64')}'`;
  const hashes = [];
  for (const e of entries) {
    if (!e.isFile() || !/\.m?js$/.test(e.name)) continue;
    hashes.push(sha256(await readFile(path.join(e.parentPath ?? e.path, e.name))));
  }
  const html = await readFile(path.join(webDist, 'index.html'), 'utf8');
  for (const m of html.matchAll(/<script>([\s\S]*?)<\/script>/g)) hashes.push(sha256(m[1]));
  return hashes.sort();
}

describe('the page', () => {
  test('renders from the embedded assets under the root page policy', async () => {
    await withPage(host.url, async (page, response, errors) => {
      assert.equal(response.status(), 200);
      assert.equal(response.headers()['content-type'], 'text/html');
      assert.equal(await page.title(), 'Quillstack');
      // The title bar is drawn by the main bundle, so the module script was allowed and ran.
      await page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
      assert.equal(await page.getByRole('button', { name: 'Open settings' }).count(), 1);
      assert.deepEqual(errors, []);

      const directives = response.headers()['content-security-policy'].split('; ');
      assert.deepEqual(
        directives.map((d) => d.split(' ')[0]),
        ['default-src', 'connect-src', 'img-src', 'style-src', 'font-src', 'script-src'],
      );
      assert.equal(directives[0], "default-src 'self'");
      const connect = directives[1].split(' ');
      assert.equal(connect[1], "'self'");
      for (const loopback of ['http://localhost:*', 'http://127.0.0.1:*', 'ws://localhost:*', 'ws://127.0.0.1:*'])
        assert.ok(connect.includes(loopback), loopback);
      assert.equal(directives[3], "style-src 'self' 'unsafe-inline'");
      assert.equal(directives[4], "font-src 'self' data:");
      const [name, self, ...hashes] = directives[5].split(' ');
      assert.equal(name, 'script-src');
      assert.equal(self, "'self'");
      assert.deepEqual(hashes.sort(), await scriptHashes(), 'one sha256 source per script file and inline script');
      assert.ok(!directives.join(' ').includes("'nonce-"));
    });
  });

  test('a script from another origin is refused by the policy', async () => {
    await withPage(host.url, async (page) => {
      const outcome = await page.evaluate(
        (src) =>
          new Promise((resolve) => {
            let violated = null;
            document.addEventListener('securitypolicyviolation', (e) => (violated = e.effectiveDirective));
            const s = document.createElement('script');
            s.src = src;
            s.onload = () => resolve({ loaded: true, violated });
            s.onerror = () => setTimeout(() => resolve({ loaded: false, violated }), 0);
            document.head.append(s);
          }),
        `http://localhost:${host.port}/assets/none.js`,
      );
      assert.deepEqual(outcome, { loaded: false, violated: 'script-src-elem' });
    });
  });
});

describe('script files loaded after the first frame', () => {
  test('the first frame runs none of the chat, Settings, preview, PDF, guide, quick capture, pack onboarding, prompt flow or sign-in code', async () => {
    const first = await firstFrameScripts(webDist);
    const names = [...first.keys()].map((f) => path.basename(f));
    for (const screen of LATER_SCREENS) assert.ok(!names.some((n) => n.startsWith(`${screen}-`)), `${screen} in ${names}`);
    assert.ok(![...first.values()].some((text) => text.includes(SIGN_IN_MARK)), 'the sign-in library is in the first frame');
    const later = (await laterScripts(webDist)).map((f) => path.basename(f));
    for (const screen of LATER_SCREENS)
      assert.ok(
        later.some((n) => n.startsWith(`${screen}-`)),
        `${screen} has no file of its own`,
      );

    await withPage(host.url, async (page, _response, errors) => {
      await page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
      await page.getByRole('button', { name: 'Get started' }).waitFor({ timeout: 10_000 });
      const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name));
      for (const screen of LATER_SCREENS.filter((s) => s !== 'ChatWorkspace'))
        assert.ok(!fetched.some((url) => url.includes(`/assets/${screen}-`)), `${screen} fetched at start`);
      assert.deepEqual(errors, []);
    });
  });

  test('Settings and the guide open and every later file loads under the page policy', async () => {
    const later = await laterScripts(webDist);
    await withPage(host.url, async (page, _response, errors) => {
      await page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
      const consoleErrors = [];
      page.on('console', (m) => m.type() === 'error' && consoleErrors.push(m.text()));
      const outcome = await page.evaluate(`(async () => { ${openLaterScreensScript(later)} })()`);
      assert.deepEqual(outcome.opened, ['settings', 'guide']);
      assert.deepEqual(
        outcome.imports,
        later.map((f) => `${f} ok`),
      );
      assert.deepEqual([outcome.violations, outcome.errors, errors, consoleErrors], [[], [], [], []]);
    });
  });
});

describe('calls from the page', () => {
  test('a fetch made exactly as ipc.ts makes it gets the reply and its status', async () => {
    await withPage(host.url, async (page) => {
      const answers = await page.evaluate(
        async (calls) => {
          const key = /key=([0-9a-f]+)/.exec(location.hash)[1];
          const out = [];
          for (const [cmd, args] of calls) {
            const r = await fetch('/__ipc/invoke', {
              method: 'POST',
              headers: { 'Content-Type': 'application/json', 'X-Quillstack-Key': key },
              body: JSON.stringify({ cmd, args }),
            });
            out.push({ http: r.status, status: r.headers.get('X-Reply-Status'), value: await r.json() });
          }
          const keyless = await fetch('/__ipc/invoke', { method: 'POST', body: JSON.stringify({ cmd: 'nope', args: {} }) });
          out.push({ http: keyless.status, status: keyless.headers.get('X-Reply-Status') });
          return out;
        },
        [
          ['list_vault_entries', {}],
          ['nope', {}],
        ],
      );
      assert.deepEqual(answers, [
        { http: 200, status: 'error', value: MISSING_VAULT_ROOT },
        { http: 200, status: 'error', value: 'Command nope not found' },
        { http: 403, status: null },
      ]);
    });
  });

  test('invoke of ipc.ts rejects with the exact message string', async () => {
    await withPage(host.url, async (page) => {
      await page.evaluate(ipc);
      const outcomes = await page.evaluate(
        async (calls) => {
          const out = [];
          for (const [cmd, args] of calls) {
            try {
              out.push({ resolved: await window.__quillstackIpc.invoke(cmd, args) });
            } catch (e) {
              out.push({ type: typeof e, rejected: e });
            }
          }
          return out;
        },
        [
          ['list_vault_entries', {}],
          ['nope', {}],
          ['set_vault_markdown_searchable', { vaultRoot: '/v', relativePath: 'a.md', searchable: 'true' }],
          ['extract_pdf_plain_text_from_path', {}],
        ],
      );
      assert.deepEqual(outcomes, [
        { type: 'string', rejected: MISSING_VAULT_ROOT },
        { type: 'string', rejected: 'Command nope not found' },
        {
          type: 'string',
          rejected: 'invalid args `searchable` for command `set_vault_markdown_searchable`: invalid type: string "true", expected a boolean',
        },
        {
          type: 'string',
          rejected:
            'invalid args `absolutePath` for command `extract_pdf_plain_text_from_path`: command extract_pdf_plain_text_from_path missing required key absolutePath',
        },
      ]);
    });
  });

  test('the key survives a reload without the fragment', async () => {
    await withPage(host.url, async (page) => {
      await page.evaluate(ipc);
      assert.equal(await page.evaluate(() => window.__quillstackIpc.invoke('nope').catch((e) => e)), 'Command nope not found');
      await page.goto(`${host.origin}/`, { waitUntil: 'load' });
      await page.evaluate(ipc);
      const rejected = await page.evaluate(() => window.__quillstackIpc.invoke('nope').catch((e) => e));
      assert.equal(rejected, 'Command nope not found');
    });
  });

  test('a key of an earlier run is refused with a message the page can show', async () => {
    await withPage(host.url, async (page) => {
      // The page's own calls keep the key of its address, so the stale key is put in place once
      // the page has no key in its address any more.
      await page.goto(`${host.origin}/`, { waitUntil: 'load' });
      await page.evaluate(() => sessionStorage.setItem('quillstack.hostKey', '0'.repeat(64)));
      await page.evaluate(ipc);
      const rejected = await page.evaluate(() => window.__quillstackIpc.invoke('nope').catch((e) => e));
      assert.equal(rejected, 'This page does not hold the key of the running Quillstack host. Open the address the host printed.');
    });
  });

  test('a page of another origin that knows the key is refused', async () => {
    await withPage(`http://localhost:${host.port}/`, async (page) => {
      const result = await page.evaluate(
        async ([target, key]) => {
          try {
            const r = await fetch(`${target}/__ipc/invoke`, {
              method: 'POST',
              headers: { 'Content-Type': 'application/json', 'X-Quillstack-Key': key },
              body: JSON.stringify({ cmd: 'nope', args: {} }),
            });
            return `answered ${r.status}`;
          } catch (e) {
            return 'blocked';
          }
        },
        [host.origin, host.key],
      );
      assert.equal(result, 'blocked');
    });
  });
});

describe('events to the page', () => {
  test('the page sends its key in a header only: no request line carries it', async () => {
    const page = await browser.context.newPage();
    const requests = [];
    page.on('request', (r) => requests.push(r));
    try {
      await page.goto(host.url, { waitUntil: 'load' });
      await page.evaluate(ipc);
      await page.evaluate(async () => {
        window.__keySeen = [];
        await window.__quillstackIpc.listen('e2e-key', (e) => window.__keySeen.push(e));
      });
      for (let i = 0; i < 100 && !(await page.evaluate(() => window.__keySeen.length)); i++) {
        await host.control('emit e2e-key 1');
        await page.waitForTimeout(50);
      }
      assert.ok((await page.evaluate(() => window.__keySeen.length)) > 0, 'events arrive');
      const streams = requests.filter((r) => new URL(r.url()).pathname === '/__ipc/events');
      assert.ok(streams.length >= 1, 'the page opened its event stream');
      for (const r of streams) assert.equal(r.headers()['x-quillstack-key'], host.key);
      for (const r of requests) {
        const { pathname, search } = new URL(r.url());
        assert.ok(!`${pathname}${search}`.includes(host.key), `${r.method()} ${pathname}${search}`);
      }
    } finally {
      await page.close();
    }
  });

  test('listen of ipc.ts receives what the host emits, until unlistened', async () => {
    await withPage(host.url, async (page) => {
      await page.evaluate(ipc);
      await page.evaluate(async () => {
        window.__seen = [];
        window.__stop = await window.__quillstackIpc.listen('e2e-demo', (e) => window.__seen.push(e));
      });
      // The stream connects in the background; emit until this page has one.
      for (let i = 0; i < 100 && !(await page.evaluate(() => window.__seen.length)); i++) {
        const answer = await host.control(`emit e2e-demo {"n": ${i}, "text": "a\\nb"}`);
        assert.match(answer, /^emitted e2e-demo \d+$/);
        await page.waitForTimeout(50);
      }
      const [first] = await page.evaluate(() => window.__seen);
      assert.equal(first.event, 'e2e-demo');
      assert.equal(typeof first.id, 'number');
      assert.equal(first.payload.text, 'a\nb');

      // Every open page's stream counts, and the page's own frame holds one as well.
      assert.match(await host.control('emit other-event 1'), /^emitted other-event [1-9]\d*$/);
      await page.evaluate(() => window.__stop());
      const count = await page.evaluate(() => window.__seen.length);
      await host.control('emit e2e-demo {"n": -1}');
      await page.waitForTimeout(200);
      const after = await page.evaluate(() => window.__seen);
      assert.equal(after.length, count);
      assert.ok(after.every((e) => e.event === 'e2e-demo'));
    });
  });
});
