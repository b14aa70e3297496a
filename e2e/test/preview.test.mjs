// The note preview and the PDF export in the loopback host's page: what a hostile note can do,
// a vault image, anchor scrolling, and the PDF written to the save dialog's path.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, stat, truncate, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { deflateSync } from 'node:zlib';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { previewScript } from '../lib/pageBundle.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const run = promisify(execFile);

let dir;
let vault;
let pdfPath;
let host;
let browser;
let harness;

// A real 2x2 PNG made here: signature, IHDR, IDAT, IEND with their CRCs.
function png() {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const len = Buffer.alloc(4);
    len.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([len, body, sum]);
  };
  const ihdr = Buffer.from([0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0]);
  const rows = Buffer.from([0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255]);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

before(async () => {
  dir = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-preview-'));
  vault = path.join(dir, 'vault');
  await mkdir(path.join(vault, 'projects', 'images'), { recursive: true });
  await writeFile(path.join(vault, 'projects', 'images', 'a.png'), png());
  await writeFile(path.join(vault, 'projects', 'plan.md'), '# Plan\n');
  // 64 GiB that take no disk space: the image must be refused, not read.
  await writeFile(path.join(vault, 'projects', 'huge.png'), '');
  await truncate(path.join(vault, 'projects', 'huge.png'), 64 * 1024 ** 3);
  pdfPath = path.join(dir, 'out', 'Intro note.pdf');
  await mkdir(path.dirname(pdfPath));
  const script = path.join(dir, 'dialogs.json');
  await writeFile(script, JSON.stringify([{ dialog: 'save', path: pdfPath }, { dialog: 'save' }]));
  [host, browser, harness] = await Promise.all([startHost({ args: ['--events-from-stdin', '--dialog-script', script] }), launchBrowser(), previewScript()]);
});

after(async () => {
  await browser?.close();
  if (host) assert.deepEqual(await host.stop(), { code: 0, signal: null });
  await rm(dir, { recursive: true, force: true });
});

async function withPreview(use) {
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(host.url, { waitUntil: 'load' });
    await page.locator('#root header.qv-titlebar').waitFor({ timeout: 10_000 });
    await page.evaluate(harness);
    return await use(page, errors);
  } finally {
    await page.close();
  }
}

const mount = (page, props, options) => page.evaluate(([p, o]) => void window.__quillstackPreview.mount(p, o), [props, options]);

describe('the preview in the page', () => {
  test('a hostile note runs no script and leaves no unsafe address in the DOM', async () => {
    await withPreview(async (page, errors) => {
      const markdown = [
        '# Hostile',
        '<script>window.__ran = "script"</script>',
        '<img src=x onerror="window.__ran = \'onerror\'">',
        '<iframe src="javascript:window.parent.__ran = \'iframe\'"></iframe>',
        '<a href="javascript:window.__ran = \'raw link\'">raw</a>',
        "[click me](javascript:window.__ran='link') [data](data:text/html,<script>x</script>)",
        '![x](javascript:window.__ran=\'img\') ![y](data:image/svg+xml,<svg onload="x()"/>)',
        '<svg><script>window.__ran = "svg"</script></svg>',
      ].join('\n\n');
      await mount(page, { markdown, vaultRoot: vault, fileRelativePath: 'projects/plan.md' });
      for (const link of await page.locator('#qs-preview-box a').all()) await clickVisible(link);
      await page.waitForTimeout(200);
      const found = await page.evaluate(() => {
        const box = document.getElementById('qs-preview-box');
        const unsafe = [];
        for (const el of box.querySelectorAll('*')) {
          for (const a of el.attributes) {
            if (a.name.startsWith('on') || /^\s*(javascript|data):/i.test(a.value)) unsafe.push(`${el.tagName} ${a.name}`);
          }
        }
        return {
          ran: window.__ran ?? null,
          elements: box.querySelectorAll('script, iframe, object, embed').length,
          unsafe,
          javascript: box.innerHTML.includes('javascript:'),
          heading: box.querySelector('h1')?.id,
        };
      });
      assert.deepEqual(found, { ran: null, elements: 0, unsafe: [], javascript: false, heading: 'hostile' });
      assert.deepEqual(errors, []);
    });
  });

  test('a note image from the vault is shown as a data address; a missing one says so', async () => {
    await withPreview(async (page) => {
      await mount(page, {
        markdown: '![Chart](images/a.png)\n\n![](./images/none.png)',
        vaultRoot: vault,
        fileRelativePath: 'projects/plan.md',
      });
      const img = page.locator('#qs-preview-box img[alt="Chart"]');
      await img.waitFor({ timeout: 10_000 });
      assert.match(await img.getAttribute('src'), /^data:image\/png;base64,iVBORw0KGgo/);
      assert.equal(await img.evaluate((i) => i.complete && i.naturalWidth), 2);
      const missing = page.getByRole('img', { name: 'Missing image' });
      await missing.waitFor({ timeout: 10_000 });
      assert.equal((await missing.textContent()).trim(), 'Image not found: ./images/none.png');
    });
  });

  test('a huge image shows why it is not drawn, and the program keeps answering', async () => {
    await withPreview(async (page, errors) => {
      await mount(page, {
        markdown: '![](huge.png)\n\n![Chart](images/a.png)',
        vaultRoot: vault,
        fileRelativePath: 'projects/plan.md',
      });
      const refused = page.getByRole('img', { name: 'Image too large' });
      await refused.waitFor({ timeout: 20_000 });
      assert.equal((await refused.textContent()).trim(), 'Image too large to preview (over 32 MiB): projects/huge.png');
      await page.locator('#qs-preview-box img[alt="Chart"]').waitFor({ timeout: 10_000 });
      // A later call is still answered by the same program.
      await mount(page, { markdown: '![Again](images/a.png)', vaultRoot: vault, fileRelativePath: 'projects/plan.md' });
      const again = page.locator('#qs-preview-box img[alt="Again"]');
      await again.waitFor({ timeout: 10_000 });
      assert.match(await again.getAttribute('src'), /^data:image\/png;base64,/);
      assert.deepEqual(errors, []);
    });
  });

  test('an in-page link scrolls its box to the repeated heading, 16 pixels below the top', async () => {
    await withPreview(async (page) => {
      const filler = Array.from({ length: 60 }, (_, i) => `Line ${i} of filler text.`).join('\n\n');
      await mount(page, { markdown: `[Second notes](#notes-1)\n\n## Notes\n\n${filler}\n\n## Notes\n\n${filler}` }, { height: 300 });
      await clickVisible(page.locator('#qs-preview-box a', { hasText: 'Second notes' }));
      await page.waitForFunction(
        () => {
          const box = document.getElementById('qs-preview-box');
          const target = document.getElementById('notes-1');
          return Math.abs(target.getBoundingClientRect().top - box.getBoundingClientRect().top - 16) < 2;
        },
        null,
        { timeout: 10_000 },
      );
      assert.ok(await page.evaluate(() => document.getElementById('qs-preview-box').scrollTop > 1000));
      assert.equal(new URL(page.url()).hash.startsWith('#key='), true, 'the page did not navigate');
    });
  });

  test('a body over 50,000 characters shows the too-large text and no export button', async () => {
    await withPreview(async (page) => {
      await mount(page, { markdown: `---\ntitle: Big\n---\n${'a'.repeat(50_001)}`, pdfExportFileStem: 'Big' });
      const text = await page.locator('#qs-preview-box').textContent();
      assert.equal(text, 'This note is too large for rich preview (50,001 characters; limit 50,000). Use Source view to read and edit it.');
      assert.equal(await page.locator('#qs-preview-box button').count(), 0);
    });
  });
});

describe('PDF export', () => {
  test('writes an A4 PDF with the note on two pages to the save path, then a cancel writes nothing', async () => {
    await withPreview(async (page) => {
      await mount(page, { markdown: '---\ntitle: x\n---\n# Intro\n\ntext\n\n# Part two\n\n```\nid  name\n1   one\n```\n', pdfExportFileStem: 'Intro note' });
      const button = page.getByRole('button', { name: 'Save PDF as…' });
      await clickVisible(button);
      await page.waitForFunction(() => window.__quillstackPreview.results.length === 1, null, { timeout: 30_000 });
      assert.deepEqual(await page.evaluate(() => window.__quillstackPreview.results), [{ ok: true, path: pdfPath }]);

      const { stdout: info } = await run('pdfinfo', [pdfPath]);
      const field = (name) => new RegExp(`^${name}:\\s+(.*)$`, 'm').exec(info)?.[1];
      assert.equal(field('Title'), 'Intro note');
      assert.equal(field('Creator'), 'Quillstack');
      assert.equal(field('Pages'), '2');
      assert.match(field('Page size'), /^595\.28 x 841\.89 pts \(A4\)/);
      const pageText = async (n) => (await run('pdftotext', ['-f', String(n), '-l', String(n), pdfPath, '-'])).stdout;
      const [one, two] = [await pageText(1), await pageText(2)];
      // The note opens with its own heading, so the file's name is not printed above it.
      assert.doesNotMatch(one, /Intro note/);
      assert.match(one, /Intro/);
      assert.match(one, /text/);
      assert.match(one, /Page 1 of 2/);
      assert.doesNotMatch(one, /Part two/);
      assert.match(two, /Part two/);
      assert.match(two, /Page 2 of 2/);
      const { stdout: fonts } = await run('pdffonts', [pdfPath]);
      assert.match(fonts, /Roboto/);
      // The code block is set in the embedded monospace face.
      assert.match(fonts, /DejaVuSansMono\s.*\byes\s+yes\b/);

      const before = (await stat(pdfPath)).mtimeMs;
      await clickVisible(button);
      await page.waitForFunction(() => window.__quillstackPreview.results.length === 2, null, { timeout: 30_000 });
      assert.deepEqual((await page.evaluate(() => window.__quillstackPreview.results))[1], { ok: false, reason: 'cancelled' });
      assert.equal((await stat(pdfPath)).mtimeMs, before);
    });
  });
});
