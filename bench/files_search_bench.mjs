// The Files search as a user waits for it, in headless Chromium through the loopback host of the
// e2e build: a vault of 10,000 listed notes with stored embeddings and the test model for the
// query. Per keystroke of a word query, the time from the input to the ranked list painted after
// both searches answered, beside the two search commands' bare round trips from the same page;
// and a one-letter name filter that opens most folders of a collapsed tree, keystroke to tree
// painted; and a three-word query typed as a person types (80-120 ms between keys, not waiting
// for answers), counting the keys whose results were never shown.
//
// usage: node bench/files_search_bench.mjs [ROUNDS]   (needs build-e2e and
// /usr/bin/sqlite3; opens the model host's port 47814, see bench/README.md). QS_BENCH_LOAD=1 runs
// busy loops on every core beside it; QS_BENCH_PROFILE=FILE writes a CPU profile of the page's
// script while the query is typed.
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { ipcScript } from '../e2e/lib/ipcBundle.mjs';
import { sqliteRun } from '../e2e/lib/sqlite.mjs';
import { DIM, expectedEmbedding, makeTestModel } from '../e2e/lib/testModel.mjs';
import { startModelHost } from '../e2e/stand-ins/modelHost.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const ROUNDS = Number(process.argv[2] ?? 3);
const NOTES = Number(process.env.QS_BENCH_NOTES ?? 10_000);
const FOLDERS = 100;
const WORDS = ['car', 'dog', 'happy', 'ocean', 'fast', 'house', 'money', 'meeting', 'plan', 'cat', 'garden', 'recipe'];
const TYPED = 'plan money';
const REAL_TYPED = 'plan money meeting';
const LIMIT_MS = 600_000;
const LOAD = process.env.QS_BENCH_LOAD === '1';

// Busy loops on every core, each ending by itself after `ms` even if this process dies first.
function startCpuLoad(ms) {
  const loop = `const end = Date.now() + ${ms}; let x = 0; while (Date.now() < end) x += Math.sqrt(x + 1);`;
  const children = os.cpus().map(() => spawn(process.execPath, ['-e', loop], { stdio: 'ignore' }));
  return () => {
    for (const c of children) if (c.exitCode === null) c.kill();
  };
}

async function loadAverage() {
  const { readFile } = await import('node:fs/promises');
  return (await readFile('/proc/loadavg', 'utf8')).split(' ')[0];
}

// Types `text` into the search box key by key with 80-120 ms between keys, never waiting for an
// answer. Every frame notes which text the view below the box shows and whether a search of it
// still runs. A key is shown when a settled frame shows its own text; its catch-up time runs to the
// first settled frame that shows its text or a later one.
async function typeLikeAPerson(page, text, seed) {
  return page.evaluate(
    async ({ text, seed }) => {
      const input = document.querySelector('input[aria-label="Filter Markdown files by file name"]');
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const busy = () => [...document.querySelectorAll('.qv-search-hint')].some((h) => /running|Expanding/.test(h.textContent));
      const shownText = () => document.querySelector('.qv-search')?.getAttribute('data-shown-search');
      let rnd = seed;
      const gap = () => {
        rnd = (rnd * 1103515245 + 12345) % 2147483648;
        return 80 + (rnd / 2147483648) * 40;
      };
      const keys = [];
      const frames = [];
      let watching = true;
      const frame = () => {
        frames.push({ t: performance.now(), shown: shownText(), busy: busy() });
        if (watching) requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      for (let i = 1; i <= text.length; i++) {
        const value = text.slice(0, i);
        keys.push({ value, t: performance.now() });
        setter.call(input, value);
        input.dispatchEvent(new Event('input', { bubbles: true }));
        await new Promise((r) => setTimeout(r, gap()));
      }
      const end = performance.now() + 20_000;
      await new Promise((resolve) => {
        const check = () => {
          const last = frames.at(-1);
          if ((last && last.shown === text && !last.busy) || performance.now() > end) resolve();
          else setTimeout(check, 5);
        };
        check();
      });
      await new Promise((r) => requestAnimationFrame(() => r()));
      watching = false;
      const index = new Map(keys.map((k, i) => [k.value, i]));
      return keys.map((k, i) => {
        const settled = frames.filter((f) => f.t >= k.t && !f.busy && index.has(f.shown));
        const own = settled.find((f) => f.shown === k.value);
        const caught = settled.find((f) => index.get(f.shown) >= i);
        return { own: own ? own.t - k.t : null, catchUp: caught ? caught.t - k.t : null };
      });
    },
    { text, seed },
  );
}

async function makeVault(root) {
  for (let f = 0; f < FOLDERS; f++) {
    const folder = path.join(root, `area ${f}`);
    await mkdir(folder, { recursive: true });
    const writes = [];
    for (let n = 0; n < NOTES / FOLDERS; n++) {
      const a = WORDS[(f + n) % WORDS.length];
      const b = WORDS[(f * 5 + n * 3) % WORDS.length];
      writes.push(writeFile(path.join(folder, `${a} ${b} ${n}.md`), `# ${a} ${b}\n\nNotes about ${a} and ${b}, number ${n}.\n`));
    }
    await Promise.all(writes);
  }
}

const stat = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return { p50: s[Math.floor(s.length * 0.5)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))] };
};

async function main() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-files-bench-'));
  const vault = path.join(scratch, 'vault');
  await makeVault(vault);
  await makeTestModel(path.join(scratch, 'models'));
  const host = await startHost();
  const modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [host.origin] });
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.addInitScript((root) => localStorage.setItem('quillstack.saveFolderRoot', root), vault);
    await page.goto(host.url, { waitUntil: 'load' });
    // The first listing of a vault without index rows indexes every note in the same call.
    await page.locator('.qv-tree-row').first().waitFor({ timeout: LIMIT_MS });
    // Every note gets a stored embedding (a mix of the vocabulary's rows), as after indexing. The
    // page is away meanwhile, so its background embedding of the new rows neither overwrites these
    // nor runs while keys are timed: the page that comes back finds nothing missing.
    await page.goto('about:blank');
    const vector = JSON.stringify(expectedEmbedding(WORDS.join(' ')));
    await sqliteRun(path.join(vault, '.corvan', 'index.sqlite'), `UPDATE documents SET embedding = '${vector}'`);
    await page.goto(host.url, { waitUntil: 'load' });
    await page.locator('.qv-tree-row').first().waitFor({ timeout: LIMIT_MS });
    await page.evaluate(await ipcScript());

    const search = page.getByLabel('Filter Markdown files by file name');
    await search.waitFor({ timeout: LIMIT_MS }).catch(async (e) => {
      await page.screenshot({ path: path.join(os.tmpdir(), 'files-bench-failure.png') });
      throw e;
    });
    // Loads the model before anything is timed.
    await search.fill('~plan');
    await page.locator('.qv-ranked-row').first().waitFor({ timeout: LIMIT_MS });
    await search.fill('');

    // Long tasks while the query is typed, to see what the slow keystrokes spend their time on.
    await page.evaluate(() => {
      window.__benchLongTasks = [];
      new PerformanceObserver((list) => window.__benchLongTasks.push(...list.getEntries().map((e) => e.duration))).observe({ type: 'longtask' });
    });
    const typed = [];
    for (let r = 0; r < ROUNDS; r++) {
      for (let i = 1; i <= TYPED.length; i++) {
        const text = TYPED.slice(0, i);
        typed.push(
          await page.evaluate(async (value) => {
            const input = document.querySelector('input[aria-label="Filter Markdown files by file name"]');
            const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
            const busy = () => [...document.querySelectorAll('.qv-search-hint')].some((h) => /running|Expanding/.test(h.textContent));
            const t0 = performance.now();
            setter.call(input, value);
            input.dispatchEvent(new Event('input', { bubbles: true }));
            // The view below the box trails it by a render; it is done once it shows this text and
            // no search of it is running.
            const shown = () => document.querySelector('.qv-search')?.getAttribute('data-shown-search') === value;
            await new Promise((resolve) => {
              const check = () => (!shown() || busy() ? setTimeout(check, 1) : requestAnimationFrame(() => resolve()));
              setTimeout(check, 0);
            });
            return performance.now() - t0;
          }, text),
        );
      }
      await search.fill('');
    }

    const longTasks = await page.evaluate(() => window.__benchLongTasks);
    if (process.env.QS_BENCH_DEBUG) console.log(typed.map((t, i) => `${TYPED.slice(0, (i % TYPED.length) + 1)}=${t.toFixed(0)}`).join(' | '));

    const bare = await page.evaluate(
      async ({ root, rounds, dims }) => {
        const ipc = window.__quillstackIpc;
        const embedding = Array.from({ length: dims }, (_, i) => (i === 8 ? 1 : 0));
        const keyword = [];
        const meaning = [];
        for (let r = 0; r < rounds * 10; r++) {
          let t = performance.now();
          await ipc.invoke('search_vault_by_keyword_frequency', { vaultRoot: root, query: 'plan money', limit: 24 });
          keyword.push(performance.now() - t);
          t = performance.now();
          await ipc.invoke('search_vault_by_embedding', { vaultRoot: root, queryEmbeddingJson: JSON.stringify(embedding), limit: 48 });
          meaning.push(performance.now() - t);
        }
        return { keyword, meaning };
      },
      { root: vault, rounds: ROUNDS, dims: DIM },
    );

    const letter = [];
    for (let r = 0; r < ROUNDS * 3; r++) {
      await search.fill('');
      // From a collapsed tree, so the filter's own opening of the folders is timed.
      await page.getByRole('button', { name: 'Collapse all' }).click();
      await page.locator('.qv-tree [aria-expanded="true"]').first().waitFor({ state: 'detached' });
      letter.push(
        await page.evaluate(async () => {
          const input = document.querySelector('input[aria-label="Filter Markdown files by file name"]');
          const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
          const t0 = performance.now();
          setter.call(input, 'a');
          input.dispatchEvent(new Event('input', { bubbles: true }));
          // The tree follows the box a moment later; it is painted once an opened folder is drawn.
          await new Promise((resolve) => {
            const check = () =>
              document.querySelector('.qv-tree [aria-expanded="true"]') ? requestAnimationFrame(() => setTimeout(resolve, 0)) : setTimeout(check, 1);
            setTimeout(check, 0);
          });
          return performance.now() - t0;
        }),
      );
    }
    // A long tree draws only the rows near the viewport, so the count badge tells how many matched.
    const matching = await page.locator('.qv-sidebar-heading .qv-count-badge').textContent();

    await search.fill('');
    const stopLoad = LOAD ? startCpuLoad(600_000) : () => {};
    let real = [];
    let loadSeen = [];
    let profile = null;
    try {
      if (LOAD) await new Promise((r) => setTimeout(r, 3000));
      const cdp = process.env.QS_BENCH_PROFILE ? await browser.context.newCDPSession(page) : null;
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
        await cdp.send('Profiler.start');
      }
      for (let r = 0; r < ROUNDS; r++) {
        loadSeen.push(await loadAverage());
        real.push(...(await typeLikeAPerson(page, REAL_TYPED, 7 + r)));
        await search.fill('');
        await page.waitForTimeout(300);
      }
      if (cdp) profile = (await cdp.send('Profiler.stop')).profile;
    } finally {
      stopLoad();
    }
    if (profile) {
      const { writeFile: write } = await import('node:fs/promises');
      await write(process.env.QS_BENCH_PROFILE, JSON.stringify(profile));
    }

    const f = (n) => n.toFixed(1);
    const line = (name, s, ref, rs) => console.log(`| ${name} | ${f(s.p50)} | ${f(s.p95)} | ${ref} | ${f(rs.p50)} | ${f(rs.p95)} |`);
    console.log(`${NOTES} notes with stored embeddings; "${TYPED}" typed ${ROUNDS} times; ${matching} notes match "a", their folders open`);
    console.log('| figure | p50 ms | p95 ms | reference | ref p50 ms | ref p95 ms |');
    console.log('|---|---|---|---|---|---|');
    line('keystroke to ranked list painted', stat(typed), 'bare search_vault_by_embedding (limit 48)', stat(bare.meaning));
    line('keystroke to ranked list painted', stat(typed), 'bare search_vault_by_keyword_frequency (limit 24)', stat(bare.keyword));
    const lt = longTasks.length ? stat(longTasks) : { p50: 0, p95: 0 };
    console.log(
      `long tasks (over 50 ms) while typing: ${longTasks.length} over ${typed.length} keystrokes, p50 ${f(lt.p50)} ms, p95 ${f(lt.p95)} ms, longest ${f(Math.max(0, ...longTasks))} ms`,
    );
    line('one-letter filter, keystroke to tree painted', stat(letter), 'bare search_vault_by_keyword_frequency (limit 24)', stat(bare.keyword));
    const shownKeys = real.filter((k) => k.own !== null).map((k) => k.own);
    const caught = real.filter((k) => k.catchUp !== null).map((k) => k.catchUp);
    const never = real.length - shownKeys.length;
    const own = shownKeys.length ? stat(shownKeys) : { p50: NaN, p95: NaN };
    const up = caught.length ? stat(caught) : { p50: NaN, p95: NaN };
    console.log(
      `typing "${REAL_TYPED}" at 80-120 ms per key, ${ROUNDS} rounds${LOAD ? ', busy loops on every core' : ''} (load average ${loadSeen.join(' / ')}):`,
    );
    line('typed key to its own list painted (keys shown)', own, 'bare search_vault_by_embedding (limit 48)', stat(bare.meaning));
    line('typed key to its or a later list painted (catch-up)', up, 'bare search_vault_by_keyword_frequency (limit 24)', stat(bare.keyword));
    console.log(`keys never shown: ${never} of ${real.length}; keys never caught up: ${real.length - caught.length}`);
  } finally {
    await browser.close();
    await modelHost.close();
    await host.stop();
    await rm(scratch, { recursive: true, force: true });
  }
}

await main();
