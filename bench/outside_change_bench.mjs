// One note changed by another program, to the file tree showing the change, in headless Chromium
// through the loopback host of the e2e build, on a vault of 10,000 notes: the note is saved as an
// editor saves (a new file renamed over it), flipping its search flag, and the time runs until the
// tree's row shows the new icon. Beside it, in turns in the same run, the page's bare round trips
// of a whole listing (what each outside change cost before) and of the listing at the one path.
// The page's commands are counted while each change is followed.
//
// usage: node bench/outside_change_bench.mjs [ROUNDS]   (needs build-e2e)
import { mkdir, mkdtemp, readFile, rename, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { ipcScript } from '../e2e/lib/ipcBundle.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const ROUNDS = Number(process.argv[2] ?? 20);
const NOTES = Number(process.env.QS_BENCH_NOTES ?? 10_000);
const FOLDERS = 10;
const QUIET_MS = 300; // the watch's quiet time (kQuiet in vault_watcher.cpp)
const LIMIT_MS = 600_000;
const CHANGED = 'Changed.md';

const loadAverage = async () => (await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ');
const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
const summary = (values) => {
  const s = [...values].sort((a, b) => a - b);
  return `${percentile(s, 50).toFixed(1)} / ${percentile(s, 95).toFixed(1)}`;
};
const changedText = (excluded, r) => `---\ntitle: Changed\n${excluded ? 'searchable: false\n' : ''}---\n\nRound ${r}.\n`;

const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-outside-change-bench-'));
const vault = path.join(scratch, 'vault');
for (let f = 0; f < FOLDERS; f++) {
  const folder = path.join(vault, `Folder ${f}`);
  await mkdir(folder, { recursive: true });
  for (let i = f; i < NOTES; i += FOLDERS)
    await writeFile(path.join(folder, `note ${i}.md`), `---\ntitle: Note ${i}\ntype: note\n---\n\nA plan for meeting ${i} about money.\n`);
}
await writeFile(path.join(vault, CHANGED), changedText(false, -1));

const host = await startHost({ args: ['--events-from-stdin'] });
const browser = await launchBrowser();
try {
  const page = await browser.context.newPage();
  const commands = [];
  page.on('request', (r) => {
    if (!r.url().endsWith('/__ipc/invoke')) return;
    try {
      commands.push(JSON.parse(r.postData() ?? '').cmd);
    } catch {
      // not a command call
    }
  });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript((root) => localStorage.setItem('quillstack.saveFolderRoot', root), vault);
  await page.goto(host.url, { waitUntil: 'load' });
  // The first listing of a vault without index rows indexes every note in the same call.
  await page.locator('.qv-tree-row', { hasText: CHANGED }).waitFor({ timeout: LIMIT_MS });
  await page.evaluate(await ipcScript());
  await new Promise((r) => setTimeout(r, 2_000));

  const loadBefore = await loadAverage();
  const followed = [];
  const whole = [];
  const atPath = [];
  const calls = { list_vault_entries: 0, list_vault_entries_for_paths: 0 };
  for (let r = 0; r < ROUNDS; r++) {
    const excluded = r % 2 === 0;
    await page.evaluate((expect) => {
      window.__benchShown = new Promise((resolve) => {
        const check = () => {
          const row = [...document.querySelectorAll('.qv-tree-row')].find((b) => b.querySelector('.qv-tree-name')?.textContent === 'Changed.md');
          const shows = !!row?.querySelector('[aria-label="Excluded from vault search"]');
          if (shows === expect) resolve(performance.timeOrigin + performance.now());
          else requestAnimationFrame(check);
        };
        requestAnimationFrame(check);
      });
    }, excluded);
    const before = commands.length;
    const temporary = path.join(vault, `.${CHANGED}.swp`);
    await writeFile(temporary, changedText(excluded, r));
    const start = performance.timeOrigin + performance.now();
    await rename(temporary, path.join(vault, CHANGED));
    const shown = await page.evaluate(() => window.__benchShown);
    followed.push(shown - start);
    for (const cmd of commands.slice(before)) if (cmd in calls) calls[cmd]++;
    await new Promise((r) => setTimeout(r, 800));

    const bare = await page.evaluate(async (root) => {
      const ipc = window.__quillstackIpc;
      let t = performance.now();
      await ipc.invoke('list_vault_entries', { vaultRoot: root });
      const listing = performance.now() - t;
      t = performance.now();
      await ipc.invoke('list_vault_entries_for_paths', { vaultRoot: root, relativePaths: ['Changed.md'] });
      return { listing, atPath: performance.now() - t };
    }, vault);
    whole.push(bare.listing);
    atPath.push(bare.atPath);
  }
  const loadAfter = await loadAverage();
  if (process.env.QS_BENCH_DEBUG) console.log(followed.map((t) => t.toFixed(0)).join(' '));

  console.log(`${NOTES} notes in ${FOLDERS} folders, ${ROUNDS} changes; load average ${loadBefore} before, ${loadAfter} after`);
  console.log('| figure | p50 / p95 ms |');
  console.log('|---|---|');
  console.log(`| outside save to tree updated | ${summary(followed)} |`);
  console.log(`| the same after the watch's ${QUIET_MS} ms quiet time | ${summary(followed.map((t) => t - QUIET_MS))} |`);
  console.log(`| reference: bare \`list_vault_entries\` round trip | ${summary(whole)} |`);
  console.log(`| reference: bare \`list_vault_entries_for_paths\` round trip, one path | ${summary(atPath)} |`);
  console.log(`page's calls while the ${ROUNDS} changes were followed: ${JSON.stringify(calls)}`);
} finally {
  await browser.close();
  await host.stop();
  await rm(scratch, { recursive: true, force: true });
}
