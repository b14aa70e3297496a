// The background embedding of a whole vault with a model of the real architecture and size
// (random weights, built by bench/meaning_catch_up/make_real_size_model.py with python3-onnx),
// served by the model host stand-in to the e2e build: notes per second of the page's catch-up in
// the loopback host's page in Chromium and in the desktop window, beside the runtime's floor in
// Node (onnxruntime-web, threads = cores, batch 8) on the same token ids; keystroke to paint in
// the search box during the catch-up; the desktop web process's peak resident memory. The model
// is int8, as the real download is; --float32 serves the same model unquantised; --desktop runs
// the desktop window alone, for its memory, and --chromium the loopback page alone; --pool=N or
// --pool=NxT gives the page N embedding workers of T threads instead of its own choice;
// --vectors=FILE keeps the first repeat's stored vectors there, or compares them with a file an
// earlier run kept.
//
// usage: nice -n 10 node bench/meaning_catch_up_bench.mjs [--float32] [--desktop | --chromium]
//        [--pool=N[xT]] [--vectors=FILE] [NOTES] [REPEATS]
// (runs in a network namespace of its own; needs build-e2e, see bench/README.md)
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { pageWaits, runInDesktopPage, DESKTOP_PAGE_ORIGIN } from '../e2e/lib/desktopPage.mjs';
import { withWorkspace } from '../e2e/lib/filesWorkspace.mjs';
import { repoDir } from '../e2e/lib/paths.mjs';
import { SQLITE_BIN } from '../e2e/lib/sqlite.mjs';
import { TEST_MODEL_PREFIX } from '../e2e/lib/testModel.mjs';
import { PRESS_IN_PAGE } from '../e2e/lib/visibleClick.mjs';
import { startModelHost } from '../e2e/stand-ins/modelHost.mjs';
import { makeModel, noteTexts } from './meaning_catch_up/realSizeModel.mjs';
import { PAGE_PROBES, sampleWebProcessRss } from './meaning_catch_up/pageProbes.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const FLOAT32 = process.argv.includes('--float32');
const DESKTOP_ONLY = process.argv.includes('--desktop');
const CHROMIUM_ONLY = process.argv.includes('--chromium');
const option = (name) => process.argv.find((a) => a.startsWith(`--${name}=`))?.slice(name.length + 3) ?? null;
const POOL = option('pool');
const VECTORS = option('vectors');
// The page setting the embedding client reads for its pool's shape (embeddingModelSettings.ts).
const POOL_SETTING = 'quillstack.embeddingWorkers';
const TYPED = 'kalomine tarosu';
const ROUNDS = 3;
const AFTER_MS = 30_000;
const [notesArg, repeatsArg] = process.argv.slice(2).filter((a) => !a.startsWith('--'));
const NOTES = Number(notesArg ?? 1000);
const REPEATS = Number(repeatsArg ?? 3);
const MAX_TOKENS = 512;
const FLOOR_BATCH = 8;

const loadNow = () => os.loadavg()[0].toFixed(1);

// The notes as files of a fresh vault; the tokenizer makes one token of each word, so the floor
// can feed the same ids.
async function makeVault(parent, words) {
  const root = await mkdtemp(path.join(parent, 'vault-'));
  const texts = noteTexts(words, NOTES);
  for (const [i, body] of texts.entries()) await writeFile(path.join(root, `note-${String(i).padStart(4, '0')}.md`), body);
  return { root, texts };
}

function tokenIds(text, vocab) {
  // The notes have no title line, so the embedded text is the body cut at 12,000 code units.
  const ids = text.slice(0, 12_000).trim().split(/\s+/).map((w) => vocab[w] ?? vocab['[UNK]']);
  return [vocab['[CLS]'], ...ids.slice(0, MAX_TOKENS - 2), vocab['[SEP]']];
}

async function nodeFloor(modelFile, texts, vocab) {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const ort = await import(pathToFileURL(webRequire.resolve('onnxruntime-web')).href);
  ort.env.wasm.numThreads = os.cpus().length;
  const session = await ort.InferenceSession.create(await readFile(modelFile));
  const all = texts.map((t) => tokenIds(t, vocab));
  const started = performance.now();
  for (let i = 0; i < all.length; i += FLOOR_BATCH) {
    const batch = all.slice(i, i + FLOOR_BATCH);
    const width = Math.max(...batch.map((b) => b.length));
    const ids = new BigInt64Array(batch.length * width);
    const mask = new BigInt64Array(batch.length * width);
    batch.forEach((b, r) => b.forEach((id, c) => ((ids[r * width + c] = BigInt(id)), (mask[r * width + c] = 1n))));
    const dims = [batch.length, width];
    await session.run({
      input_ids: new ort.Tensor('int64', ids, dims),
      attention_mask: new ort.Tensor('int64', mask, dims),
      token_type_ids: new ort.Tensor('int64', new BigInt64Array(batch.length * width), dims),
    });
  }
  const seconds = (performance.now() - started) / 1000;
  await session.release();
  return all.length / seconds;
}

const pct = (values, p) => {
  const s = [...values].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))];
};

const median = (values) => pct(values.filter((v) => v !== null), 50) ?? null;

async function storedVectors(vaultRoot) {
  // Hundreds of vectors are more than the tests' own helper reads from the tool's output.
  const db = path.join(vaultRoot, '.corvan', 'index.sqlite');
  const sql = 'SELECT absolute_path, embedding FROM documents WHERE embedding IS NOT NULL';
  const { stdout } = await promisify(execFile)(SQLITE_BIN, ['-json', db, sql], { maxBuffer: 256 * 1024 * 1024 });
  const rows = stdout.trim() ? JSON.parse(stdout) : [];
  return Object.fromEntries(rows.filter((r) => /note-\d+\.md$/.test(r.absolute_path)).map((r) => [path.basename(r.absolute_path), JSON.parse(r.embedding)]));
}

/** The largest difference between two sets of vectors over the notes both hold, and how many. */
function vectorDifference(a, b) {
  let most = 0;
  let notes = 0;
  for (const [name, v] of Object.entries(a)) {
    const w = b[name];
    if (!w) continue;
    notes++;
    for (let i = 0; i < v.length; i++) most = Math.max(most, Math.abs(v[i] - w[i]));
  }
  return { most, notes };
}

// Whole reads of the model file (GET answered in full); the runtime also asks for its size first.
const modelDownloads = (modelHost) =>
  modelHost.requests.filter((r) => r.method === 'GET' && r.path === `${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx` && r.status === 200).length;

// The page's catch-up, timed from the first stored batch to the end, so the model's load is left
// out; three rounds of a query typed meanwhile and three once it is idle.
async function chromiumRun(modelRoot, vaultRoot) {
  let modelHost;
  const beforePage = async (host) => {
    modelHost = await startModelHost({ root: modelRoot, origins: [host.origin] });
  };
  let result;
  const storage = { 'quillstack.saveFolderRoot': vaultRoot, ...(POOL ? { [POOL_SETTING]: POOL } : {}) };
  try {
    await withWorkspace({ storage, beforePage }, async ({ page }) => {
      await page.evaluate(PAGE_PROBES);
      const done = () => page.evaluate(() => window.__bench.progress());
      const endAt = Date.now() + 120_000;
      let first;
      while (!(first = await done()) || first[0] < 8) {
        if (Date.now() > endAt) throw new Error('the catch-up did not start');
        await page.waitForTimeout(200);
      }
      const t0 = await page.evaluate(() => (window.__bench.follow(), performance.now()));
      const isolated = await page.evaluate(() => self.crossOriginIsolated);
      const search = page.getByLabel('Filter Markdown files by file name');
      const typeQuery = async () => {
        await search.focus();
        for (const ch of TYPED) {
          await page.keyboard.press(ch === ' ' ? 'Space' : ch);
          await page.waitForTimeout(120);
        }
        const ms = await page.evaluate((v) => window.__bench.ranked(v), TYPED);
        await page.evaluate(() => window.__bench.clear());
        return ms;
      };
      const during = [];
      for (let r = 0; r < ROUNDS; r++) during.push(await typeQuery());
      const keys = await page.evaluate(() => window.__bench.keyToPaint);
      while (!(await page.evaluate(() => window.__bench.endedAt))) await page.waitForTimeout(250);
      const { total, endedAt } = await page.evaluate(() => ({ total: window.__bench.total, endedAt: window.__bench.endedAt }));
      const seconds = (endedAt - t0) / 1000;
      const idle = [];
      for (let r = 0; r < ROUNDS; r++) idle.push(await typeQuery());
      result = {
        rate: (total - first[0]) / seconds,
        keyP50: pct(keys, 50),
        keyP95: pct(keys, 95),
        rankedDuring: median(during),
        rankedIdle: median(idle),
        isolated,
        modelDownloads: modelDownloads(modelHost),
      };
    });
  } finally {
    await modelHost?.close();
  }
  result.vectors = await storedVectors(vaultRoot);
  return result;
}

// The desktop window's own catch-up: the notes are written into the folder the first run offers
// as the vault, so the page opens them there and catches up as it does for a person, with the
// same queries typed meanwhile and after. The web process's resident memory is read every half
// second; the script stays 30 s after the catch-up ends, so the figure then says what the idle
// page keeps.
async function desktopRun(scratch, modelRoot, texts) {
  const modelHost = await startModelHost({ root: modelRoot, origins: [DESKTOP_PAGE_ORIGIN] });
  const home = await mkdtemp(path.join(scratch, 'home-'));
  const vaultRoot = path.join(home, 'Documents', 'QuillstackVault');
  await mkdir(vaultRoot, { recursive: true });
  for (const [i, body] of texts.entries()) await writeFile(path.join(vaultRoot, `note-${String(i).padStart(4, '0')}.md`), body);
  const sampler = sampleWebProcessRss(home, 500);
  const { samples } = sampler;
  try {
    const result = await runInDesktopPage(
      scratch,
      `${PRESS_IN_PAGE}
      ${pageWaits(120_000, 50)}
      const startedAt = Date.now();
      ${POOL ? `localStorage.setItem(${JSON.stringify(POOL_SETTING)}, ${JSON.stringify(POOL)});` : ''}
      const button = (name) => [...document.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') || b.textContent.trim()) === name);
      await until(() => button('Get started'), 'the first-run screen');
      pressElement(button('Get started'), 'Get started');
      await until(() => button('Skip for now'), 'the packs offer');
      pressElement(button('Skip for now'), 'Skip for now');
      ${PAGE_PROBES}
      const probe = window.__bench;
      await until(() => probe.box(), 'the search box');
      await until(() => (probe.progress() || [0])[0] >= 8, 'the catch-up', 180000);
      const first = probe.progress();
      const firstNotesMs = Date.now() - startedAt;
      const t0 = performance.now();
      probe.follow();
      const typeQuery = async () => {
        probe.box().focus();
        for (const ch of ${JSON.stringify(TYPED)}) {
          window.postMessage({ quillstackScriptKeys: 'text:' + ch }, '*');
          await wait(120);
        }
        await until(() => probe.box().value === ${JSON.stringify(TYPED)}, 'the typed query', 20000);
        const ms = await probe.ranked(${JSON.stringify(TYPED)});
        await probe.clear();
        return ms;
      };
      const during = [];
      for (let r = 0; r < ${ROUNDS}; r++) during.push(await typeQuery());
      const keys = [...probe.keyToPaint];
      await until(() => probe.endedAt, 'the end of the catch-up', 3600000);
      const total = probe.total;
      const seconds = (probe.endedAt - t0) / 1000;
      const endedAt = Date.now() - (performance.now() - probe.endedAt);
      const idle = [];
      for (let r = 0; r < ${ROUNDS}; r++) idle.push(await typeQuery());
      while (Date.now() < endedAt + ${AFTER_MS + 3000}) await wait(500);
      return { rate: (total - first[0]) / seconds, done: total, keys, during, idle, startedAt, endedAt, firstNotesMs, shared: typeof SharedArrayBuffer };`,
      { timeout: 3_600_000, home, windowManager: true },
    );
    await sampler.stop();
    const at = (t) => samples.find((s) => s.at >= t)?.rss ?? samples.at(-1)?.rss ?? 0;
    return {
      rate: result.rate,
      shared: result.shared,
      firstNotesMs: result.firstNotesMs,
      keyP50: pct(result.keys, 50),
      keyP95: pct(result.keys, 95),
      rankedDuring: median(result.during),
      rankedIdle: median(result.idle),
      startMb: at(result.startedAt),
      peakMb: Math.max(...samples.map((s) => s.rss)),
      afterMb: at(result.endedAt + AFTER_MS),
      modelDownloads: modelDownloads(modelHost),
      vectors: await storedVectors(vaultRoot),
    };
  } finally {
    await sampler.stop();
    await modelHost.close();
  }
}

const mb = (v) => v.toFixed(0);
const ms = (v) => (v === null || v === undefined ? '-' : v.toFixed(0));

async function main() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-catch-up-bench-'));
  try {
    const modelRoot = path.join(scratch, 'models');
    await mkdir(modelRoot, { recursive: true });
    const model = await makeModel(modelRoot, { float32: FLOAT32 });
    const rows = [];
    for (let r = 0; r < REPEATS; r++) {
      const { texts } = await makeVault(scratch, model.words);
      const row = { repeat: r + 1, load: loadNow() };
      if (!DESKTOP_ONLY) {
        row.floor = await nodeFloor(model.file, texts, model.vocab);
        console.log(JSON.stringify({ floor: row.floor, load: loadNow() }));
        row.chromium = await chromiumRun(modelRoot, (await makeVault(scratch, model.words)).root);
        console.log(JSON.stringify({ chromium: { ...row.chromium, vectors: Object.keys(row.chromium.vectors).length }, load: loadNow() }));
      }
      if (!CHROMIUM_ONLY) row.desktop = await desktopRun(scratch, modelRoot, texts);
      // On a shared machine the floor's eight threads lose most to the other work, so it is
      // measured again after the pages and the pages are compared with the faster of the two.
      if (!DESKTOP_ONLY) {
        row.floorBefore = row.floor;
        row.floorAfter = await nodeFloor(model.file, texts, model.vocab);
        row.floor = Math.max(row.floorBefore, row.floorAfter);
        console.log(JSON.stringify({ floorAfter: row.floorAfter, load: loadNow() }));
      }
      row.loadAfter = loadNow();
      const sets = [row.chromium?.vectors, row.desktop?.vectors].filter(Boolean);
      if (sets.length === 2) row.sameVectors = vectorDifference(sets[0], sets[1]);
      if (VECTORS && r === 0) {
        const mine = sets[0];
        const theirs = await readFile(VECTORS, 'utf8').then(JSON.parse, () => null);
        if (theirs) row.otherShape = { ...vectorDifference(mine, theirs.vectors), shape: theirs.shape };
        else await writeFile(VECTORS, JSON.stringify({ shape: POOL ?? 'the program\'s', vectors: mine }));
      }
      rows.push(row);
      console.log(JSON.stringify({ ...row, chromium: row.chromium && { ...row.chromium, vectors: undefined }, desktop: row.desktop && { ...row.desktop, vectors: undefined } }));
    }
    const modelMb = (await stat(model.file)).size / 1e6;
    console.log(`\n${NOTES} notes, ${os.cpus().length} cores, ${FLOAT32 ? 'float32' : 'int8'} model of ${modelMb.toFixed(1)} MB, pool ${POOL ?? "the program's"}`);
    const desktopCells = (d, floor) => [
      `${d.rate.toFixed(2)}${floor ? ` (${(d.rate / floor).toFixed(2)}x)` : ''}`,
      `${d.keyP50.toFixed(1)}/${d.keyP95.toFixed(1)}`,
      `${mb(d.startMb)}/${mb(d.peakMb)}/${mb(d.afterMb)}`,
      `${ms(d.rankedIdle)}/${ms(d.rankedDuring)}`,
    ];
    if (DESKTOP_ONLY) {
      console.log('| repeat | load | desktop (notes/s) | key to paint p50/p95 (ms) | web process start/peak/after (MB) | last key to ranked list idle/during (ms) |');
      console.log('|---|---|---|---|---|---|');
      for (const r of rows) console.log(`| ${r.repeat} | ${r.load}-${r.loadAfter} | ${desktopCells(r.desktop).join(' | ')} |`);
    } else {
      console.log(
        '| repeat | load | Node floor, the faster of before and after (notes/s) | Chromium (notes/s, x floor) | key to paint p50/p95 (ms) | last key to ranked list idle/during (ms) | desktop (notes/s, x floor) | key to paint p50/p95 (ms) | web process start/peak/after (MB) | last key to ranked list idle/during (ms) |',
      );
      console.log('|---|---|---|---|---|---|---|---|---|---|');
      for (const r of rows) {
        const c = r.chromium;
        const d = r.desktop ? desktopCells(r.desktop, r.floor) : ['-', '-', '-', '-'];
        console.log(
          `| ${r.repeat} | ${r.load}-${r.loadAfter} | ${r.floor.toFixed(2)} | ${c.rate.toFixed(2)} (${(c.rate / r.floor).toFixed(2)}x) | ${c.keyP50.toFixed(1)}/${c.keyP95.toFixed(1)} | ${ms(c.rankedIdle)}/${ms(c.rankedDuring)} | ${d[0]} | ${d[1]} | ${d[2]} | ${d[3]} |`,
        );
      }
    }
    for (const r of rows) {
      const downloads = [r.chromium && `Chromium ${r.chromium.modelDownloads}`, r.desktop && `desktop ${r.desktop.modelDownloads}`].filter(Boolean).join(', ');
      const same = r.sameVectors ? `; Chromium and desktop vectors differ by at most ${r.sameVectors.most} over ${r.sameVectors.notes} notes` : '';
      const other = r.otherShape ? `; vs the ${r.otherShape.shape} run's vectors at most ${r.otherShape.most} over ${r.otherShape.notes} notes` : '';
      const floors = r.floorAfter ? `floor ${r.floorBefore.toFixed(2)} before the pages, ${r.floorAfter.toFixed(2)} after; ` : '';
      console.log(`repeat ${r.repeat}: ${floors}model file reads ${downloads}${same}${other}`);
    }
  } finally {
    await rm(scratch, { recursive: true, force: true });
  }
}

await main();
