// The first meaning search after a start, as a person waits for it: a vault of three notes whose
// vectors are stored and a model of the real architecture and size already in the page's cache
// (bench/meaning_catch_up/make_real_size_model.py, served by the model host stand-in), the page
// started afresh, a query typed DELAY ms after the page's start, 120 ms between keys; the time
// from the last key to the ranked list shown with no search of it still running. In turns: the
// desktop window started again on the same home, and the loopback page loaded again in the same
// Chromium profile, each at 2 s and 5 s. The desktop web process's resident memory just before
// the query is typed is read from outside. --cold empties the model cache before each start, so
// nothing may be made ahead of the query (the model then comes again from the stand-in).
//
// usage: node bench/first_meaning_search_bench.mjs [--cold] [REPEATS]
// (runs in a network namespace of its own; needs build-e2e, see bench/README.md)
import { mkdir, mkdtemp, readdir, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { pageWaits, runInDesktopPage, DESKTOP_PAGE_ORIGIN } from '../e2e/lib/desktopPage.mjs';
import { withWorkspace } from '../e2e/lib/filesWorkspace.mjs';
import { SQLITE_BIN } from '../e2e/lib/sqlite.mjs';
import { PRESS_IN_PAGE } from '../e2e/lib/visibleClick.mjs';
import { startModelHost } from '../e2e/stand-ins/modelHost.mjs';
import { makeModel, noteTexts } from './meaning_catch_up/realSizeModel.mjs';
import { PAGE_PROBES, sampleWebProcessRss } from './meaning_catch_up/pageProbes.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const COLD = process.argv.includes('--cold');
const REPEATS = Number(process.argv.slice(2).find((a) => !a.startsWith('--')) ?? 3);
const TYPED = 'kalomine tarosu';
const DELAYS = [2000, 5000];
const NOTES = 3;
const loadNow = () => os.loadavg()[0].toFixed(1);

async function storedCount(vaultRoot) {
  const db = path.join(vaultRoot, '.corvan', 'index.sqlite');
  // The page's host may hold the index's lock for a moment: wait for it.
  const { stdout } = await promisify(execFile)(SQLITE_BIN, ['-cmd', '.timeout 5000', db, 'SELECT count(*) FROM documents WHERE embedding IS NOT NULL']);
  return Number(stdout.trim());
}

// The WebKit cache storage of a desktop home: emptied for a start without a cached model.
async function emptyDesktopCache(home) {
  const walk = async (dir) => {
    for (const entry of await readdir(dir, { withFileTypes: true }).catch(() => [])) {
      const full = path.join(dir, entry.name);
      if (!entry.isDirectory()) continue;
      if (entry.name === 'CacheStorage') await rm(full, { recursive: true, force: true });
      else await walk(full);
    }
  };
  await walk(home);
}

// The query typed from DELAY ms after the page's start, in the page itself (desktop) or by
// Playwright's keys (Chromium); both pages hold PAGE_PROBES.
const desktopQuery = (delay) => `${PRESS_IN_PAGE}
  ${pageWaits(120_000, 20)}
  ${PAGE_PROBES}
  const probe = window.__bench;
  await until(() => probe.box(), 'the search box');
  while (performance.now() < ${delay}) await wait(10);
  const typedAt = Date.now();
  probe.box().focus();
  for (const ch of ${JSON.stringify(TYPED)}) {
    window.postMessage({ quillstackScriptKeys: 'text:' + ch }, '*');
    await wait(120);
  }
  await until(() => probe.box().value === ${JSON.stringify(TYPED)}, 'the typed query', 20000);
  const ms = await probe.ranked(${JSON.stringify(TYPED)});
  return { ms, typedAt, startedAt: Date.now() - performance.now() };`;

const FIRST_RUN = `${PRESS_IN_PAGE}
  ${pageWaits(180_000, 50)}
  const button = (name) => [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
  await until(() => button('Get started'), 'the first-run screen');
  pressElement(button('Get started'), 'Get started');
  await until(() => button('Skip for now'), 'the packs offer');
  pressElement(button('Skip for now'), 'Skip for now');
  ${PAGE_PROBES}
  const probe = window.__bench;
  await until(() => probe.box(), 'the search box');
  probe.box().focus();
  for (const ch of ${JSON.stringify(TYPED)}) {
    window.postMessage({ quillstackScriptKeys: 'text:' + ch }, '*');
    await wait(120);
  }
  const ms = await probe.ranked(${JSON.stringify(TYPED)});
  await wait(8000);
  return { ms };`;

async function desktopStart(scratch, home, delay) {
  if (COLD) await emptyDesktopCache(home);
  const sampler = sampleWebProcessRss(home, 100);
  const { samples } = sampler;
  try {
    const r = await runInDesktopPage(scratch, desktopQuery(delay), { home, windowManager: true, timeout: 180_000 });
    const before = samples.filter((s) => s.at <= r.typedAt).at(-1);
    return { ms: r.ms, rssMb: before?.rss ?? null };
  } finally {
    await sampler.stop();
  }
}

async function chromiumStart(page, delay) {
  if (COLD) await page.evaluate(() => caches.delete('transformers-cache'));
  await page.reload({ waitUntil: 'load' });
  await page.evaluate(PAGE_PROBES);
  await page.waitForFunction(() => window.__bench.box(), null, { timeout: 60_000 });
  await page.waitForFunction((d) => performance.now() >= d, delay, { timeout: 60_000, polling: 10 });
  await page.getByLabel('Filter Markdown files by file name').focus();
  for (const ch of TYPED) {
    await page.keyboard.press(ch === ' ' ? 'Space' : ch);
    await page.waitForTimeout(120);
  }
  return page.evaluate((v) => window.__bench.ranked(v), TYPED);
}

async function main() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-first-search-bench-'));
  try {
    const modelRoot = path.join(scratch, 'models');
    await mkdir(modelRoot, { recursive: true });
    const model = await makeModel(modelRoot);
    const texts = noteTexts(model.words, NOTES);
    const modelHost = await startModelHost({ root: modelRoot, origins: [DESKTOP_PAGE_ORIGIN] });
    const home = await mkdtemp(path.join(scratch, 'home-'));
    const desktopVault = path.join(home, 'Documents', 'QuillstackVault');
    await mkdir(desktopVault, { recursive: true });
    for (const [i, body] of texts.entries()) await writeFile(path.join(desktopVault, `note-${i}.md`), body);
    const rows = [];
    try {
      // The desktop window's first run: the model downloaded and the notes' vectors stored.
      await runInDesktopPage(scratch, FIRST_RUN, { home, windowManager: true, timeout: 300_000 });
      console.log(JSON.stringify({ desktopVectors: await storedCount(desktopVault) }));
    } finally {
      await modelHost.close();
    }
    const chromiumVault = await mkdtemp(path.join(scratch, 'vault-'));
    for (const [i, body] of texts.entries()) await writeFile(path.join(chromiumVault, `note-${i}.md`), body);
    let pageHost;
    const beforePage = async (host) => {
      // The desktop window's starts fetch the model from it too when the cache was emptied.
      pageHost = await startModelHost({ root: modelRoot, origins: [host.origin, DESKTOP_PAGE_ORIGIN] });
    };
    try {
      await withWorkspace({ storage: { 'quillstack.saveFolderRoot': chromiumVault }, beforePage }, async ({ page }) => {
        // The first load downloads the model and stores the notes' vectors.
        await page.evaluate(PAGE_PROBES);
        await page.getByLabel('Filter Markdown files by file name').focus();
        for (const ch of TYPED) await page.keyboard.press(ch === ' ' ? 'Space' : ch);
        await page.evaluate((v) => window.__bench.ranked(v), TYPED);
        const end = Date.now() + 60_000;
        while ((await storedCount(chromiumVault)) < NOTES && Date.now() < end) await page.waitForTimeout(250);
        console.log(JSON.stringify({ chromiumVectors: await storedCount(chromiumVault) }));
        for (let r = 1; r <= REPEATS; r++) {
          for (const delay of DELAYS) {
            const load = loadNow();
            const desktop = await desktopStart(scratch, home, delay);
            const chromium = await chromiumStart(page, delay);
            const row = { repeat: r, delay, load, loadAfter: loadNow(), desktop: desktop.ms, chromium, ratio: desktop.ms / chromium, rssMb: desktop.rssMb };
            console.log(JSON.stringify(row));
            rows.push(row);
          }
        }
      });
    } finally {
      await pageHost?.close();
    }
    console.log(`\n${COLD ? 'model cache emptied before each start' : 'model cached'}; "${TYPED}" typed from DELAY after the page's start`);
    console.log('| repeat | typed at | load | desktop: last key to ranked list (ms) | Chromium (ms) | ratio | desktop web process before the query (MB) |');
    console.log('|---|---|---|---|---|---|---|');
    for (const r of rows) console.log(`| ${r.repeat} | ${r.delay / 1000} s | ${r.load}-${r.loadAfter} | ${r.desktop.toFixed(0)} | ${r.chromium.toFixed(0)} | ${r.ratio.toFixed(2)}x | ${r.rssMb?.toFixed(0) ?? '-'} |`);
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}

await main();
