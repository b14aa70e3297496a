// Typing into the note editor with real keys, a 1 KB note beside a 1 MB one, in both hosts: Debian's
// Chromium through the loopback host of the e2e build (keys through the browser's input pipeline)
// and the WebKitGTK window of the desktop host under a private Xvfb server (keys through the X
// server with xdotool). Each key is timed from its arrival (Chromium's stamp on the event; in
// WebKitGTK its keydown) to the end of the first frame
// after the editor's text changed: a frame callback, then a task queued from it, which runs once
// that frame's style, layout and paint are done. Beside the editor, the same keys in a bare text
// area with the same text, in the same page once the program's elements are taken out of it: what
// the engine alone costs a text area that holds the note.
//
// usage: node bench/typing_bench.mjs [KEYS] [chromium|desktop|both]
// (needs build-e2e; the desktop run needs xdotool and Xvfb, as the desktop tests do)
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { pageWaits, runInDesktopPage } from '../e2e/lib/desktopPage.mjs';
import { NOTE_EDITOR_IN_PAGE } from '../e2e/lib/noteEditor.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const KEYS = Number(process.argv[2] ?? 40);
const HOSTS = process.argv[3] ?? 'both';
const SIZES = [
  ['1 KB', 1_000],
  ['1 MB', 1_000_000],
];

// What the page runs in both hosts: writing a note of a given size into the editor, putting the
// caret in the middle of it, and timing each key from its keydown to its frame.
const PAGE_TOOLS = String.raw`
  ${pageWaits(120_000, 20)}
  const noteOf = (size) => {
    const words = ['plan', 'meeting', 'notes', 'budget', 'garden', 'ocean', 'recipe', 'house', 'money', 'travel'];
    const lines = [];
    let length = 0;
    for (let i = 0; length < size; i++) {
      const line = i % 12 === 0 ? '## Section ' + i : Array.from({ length: 9 }, (_, j) => words[(i * 7 + j * 3) % words.length]).join(' ') + '.';
      lines.push(line);
      length += line.length + 1;
    }
    return lines.join('\n').slice(0, size);
  };
  ${NOTE_EDITOR_IN_PAGE}
  const editorArea = () => noteEditorView()?.contentDOM ?? null;
  const samples = [];
  let down = null;
  const watch = (area) => {
    // Chromium stamps a key with the time it came in, in the page's clock; WebKitGTK's stamp is
    // in another clock, so there the key counts from its keydown.
    area.addEventListener('keydown', (e) => {
      const now = performance.now();
      down = e.timeStamp <= now && e.timeStamp > now - 10000 ? e.timeStamp : now;
    }, true);
    area.addEventListener('input', () => {
      // Only a key's own input is timed, once; a text set by the script has no keydown.
      if (down === null) return;
      const from = down;
      down = null;
      requestAnimationFrame(() => setTimeout(() => samples.push(performance.now() - from), 0));
    }, true);
  };
  const middleOf = (text) => {
    const middle = text.indexOf('\n', text.length >> 1);
    return middle < 0 ? text.length : middle;
  };
  // The note editor's text as if read from the file, with the caret in its middle.
  const setNoteText = async (text) => {
    // The note read from its file would replace a text put in before it.
    await until(() => editorText(), 'the note read');
    setEditorText(text);
    await wait(300);
    await until(() => editorText().length === text.length, 'the text in the editor');
    selectInEditor(middleOf(text));
    await wait(500);
  };
  const setText = async (area, text) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
    setter.call(area, text);
    area.dispatchEvent(new Event('input', { bubbles: true }));
    await wait(300);
    await until(() => area.value.length === text.length, 'the text in the text area');
    const at = middleOf(text);
    area.focus();
    area.setSelectionRange(at, at);
    await wait(500);
  };
  const bareArea = (text) => {
    const area = document.createElement('textarea');
    area.style.cssText = 'position:fixed;inset:40px;z-index:100000;font:13px monospace';
    area.spellcheck = false;
    area.value = text;
    document.body.appendChild(area);
    return area;
  };
`;

const TYPED = 'the quick brown fox jumps over a lazy dog ';
const keyAt = (i) => TYPED[i % TYPED.length];

function stat(values) {
  const s = [...values].sort((a, b) => a - b);
  const q = (p) => s[Math.min(s.length - 1, Math.floor(p * s.length))];
  return { p50: q(0.5), p95: q(0.95) };
}

async function chromiumRun() {
  const host = await startHost({ args: ['--events-from-stdin'] });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.goto(host.url, { waitUntil: 'load' });
    await page.getByRole('button', { name: 'Get started' }).click({ timeout: 60_000 });
    await page.locator('.qv-viewer-title', { hasText: 'README.md' }).waitFor({ timeout: 60_000 });
    await page.getByRole('dialog', { name: 'Boost your AI memory' }).getByRole('button', { name: 'Skip for now' }).click({ timeout: 60_000 });
    await page.getByRole('button', { name: 'Source' }).click();
    await page.evaluate(`${PAGE_TOOLS}; window.__bench = { samples, watch, setText, setNoteText, noteOf, editorArea, bareArea };`);
    await page.evaluate(() => window.__bench.watch(window.__bench.editorArea()));
    const typeKeys = async () => {
      const was = await page.evaluate(() => window.__bench.samples.length);
      for (let i = 0; i < KEYS; i++) {
        const ch = keyAt(i);
        await page.keyboard.press(ch === ' ' ? 'Space' : ch);
        await page.waitForFunction((n) => window.__bench.samples.length >= n, was + i + 1, { polling: 5, timeout: 60_000 });
        await new Promise((r) => setTimeout(r, 30));
      }
      return page.evaluate((from) => window.__bench.samples.slice(from), was);
    };
    const out = {};
    for (const [name, size] of SIZES) {
      await page.evaluate((size) => window.__bench.setNoteText(window.__bench.noteOf(size)), size);
      out[`editor ${name}`] = await typeKeys();
    }
    // The bare text area is timed alone in the page: the program's own elements are taken away.
    await page.evaluate(() => document.getElementById('root').remove());
    for (const [name, size] of SIZES) {
      await page.evaluate((size) => {
        document.querySelector('textarea.bench-bare')?.remove();
        const area = window.__bench.bareArea(window.__bench.noteOf(size));
        area.className = 'bench-bare';
        window.__bench.watch(area);
        return window.__bench.setText(area, area.value);
      }, size);
      out[`bare ${name}`] = await typeKeys();
    }
    return out;
  } finally {
    await browser.close();
    await host.stop();
  }
}

async function desktopRun(scratch) {
  const sizes = JSON.stringify(SIZES);
  const typed = JSON.stringify(TYPED);
  return runInDesktopPage(
    scratch,
    `${PAGE_TOOLS}
    const button = (name) =>
      [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
    await until(() => button('Get started'), 'the first-run screen');
    button('Get started').click();
    await until(() => button('Skip for now'), 'the packs offer');
    button('Skip for now').click();
    await until(() => (document.querySelector('.qv-viewer-title') || {}).textContent === 'README.md', 'the welcome note');
    await until(() => button('Source'), 'the viewer');
    button('Source').click();
    await until(() => editorArea(), 'the source view');
    watch(editorArea());
    const typed = ${typed};
    const typeKeys = async () => {
      const was = samples.length;
      for (let i = 0; i < ${KEYS}; i++) {
        const ch = typed[i % typed.length];
        window.postMessage({ quillstackScriptKeys: ch === ' ' ? 'space' : ch }, '*');
        await until(() => samples.length >= was + i + 1, 'key ' + i + ' shown', 60000);
        await wait(30);
      }
      return samples.slice(was);
    };
    const out = {};
    for (const [name, size] of ${sizes}) {
      await setNoteText(noteOf(size));
      out['editor ' + name] = await typeKeys();
    }
    document.getElementById('root').remove();
    for (const [name, size] of ${sizes}) {
      document.querySelector('textarea.bench-bare')?.remove();
      const area = bareArea(noteOf(size));
      area.className = 'bench-bare';
      watch(area);
      await setText(area, area.value);
      out['bare ' + name] = await typeKeys();
    }
    return out;`,
    { windowManager: true },
  );
}

function report(host, out) {
  const f = (n) => n.toFixed(1);
  console.log(`\n${host}: key to paint, ${KEYS} keys each, caret in the middle of the note (ms)`);
  console.log('| text | editor p50 | editor p95 | bare text area p50 | bare text area p95 |');
  console.log('|---|---|---|---|---|');
  for (const [name] of SIZES) {
    const e = stat(out[`editor ${name}`]);
    const b = stat(out[`bare ${name}`]);
    console.log(`| ${name} | ${f(e.p50)} | ${f(e.p95)} | ${f(b.p50)} | ${f(b.p95)} |`);
  }
  const small = stat(out['editor 1 KB']);
  const big = stat(out['editor 1 MB']);
  console.log(`1 MB / 1 KB: p50 ${(big.p50 / small.p50).toFixed(2)}x, p95 ${(big.p95 / small.p95).toFixed(2)}x`);
}

const load = (await import('node:fs/promises')).readFile('/proc/loadavg', 'utf8');
console.log(`load average at start: ${(await load).split(' ')[0]}`);
if (HOSTS !== 'desktop') report('Chromium (loopback host)', await chromiumRun());
if (HOSTS !== 'chromium') {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-typing-bench-'));
  try {
    report('WebKitGTK (desktop window)', await desktopRun(scratch));
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}
