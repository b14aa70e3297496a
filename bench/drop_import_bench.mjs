// 1,000 Markdown files dropped on the window, through the Files workspace (the drop event, the
// page's drop handling, the import command and the refreshed listing), beside the import command
// alone on the same files called from the same page. Needs the e2e build; it runs in a network
// namespace of its own:
//   node bench/drop_import_bench.mjs [runs]
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { ipcScript } from '../e2e/lib/ipcBundle.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const RUNS = Number(process.argv[2] ?? 5);
const FILES = 1000;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}
const summary = (times) => {
  const sorted = [...times].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95) };
};

const dir = await mkdtemp(path.join(os.tmpdir(), 'qs-bench-drop-'));
const outside = path.join(dir, 'outside');
await mkdir(outside);
const sources = [];
for (let i = 0; i < FILES; i++) {
  const file = path.join(outside, `note-${String(i).padStart(4, '0')}.md`);
  const body = `---\ntitle: Note ${i}\ntags: [bench]\n---\n\n# Note ${i}\n\n${'Ordinary words of a note body. '.repeat(40)}\n`;
  await writeFile(file, body);
  sources.push(file);
}

const [host, browser, ipc] = await Promise.all([startHost({ args: ['--events-from-stdin'] }), launchBrowser(), ipcScript()]);
try {
  let vaultNo = 0;
  const freshVault = async () => {
    const vault = path.join(dir, `vault-${++vaultNo}`);
    await mkdir(vault);
    return vault;
  };
  /** A new tab of the program on a fresh empty vault, as a restart with that vault saved would open. */
  const openOn = async (vault) => {
    const page = await browser.context.newPage();
    await page.addInitScript((v) => localStorage.setItem('quillstack.saveFolderRoot', v), vault);
    await page.goto(host.url, { waitUntil: 'load' });
    await page.locator('.qv-tree-area').waitFor({ timeout: 60_000 });
    await page.evaluate(ipc);
    return page;
  };

  const throughPage = [];
  const toTree = [];
  const commandAlone = [];
  for (let run = 0; run <= RUNS; run++) {
    const page = await openOn(await freshVault());
    // The workspace subscribes to drops a moment after it draws.
    await page.waitForTimeout(500);
    const start = performance.now();
    await host.control(`drag ${JSON.stringify({ phase: 'drop', paths: sources, position: { x: 5000, y: 5000 } })}`);
    await page
      .waitForFunction((n) => document.querySelector('.qv-message-status')?.textContent === `Imported ${n} Markdown files.`, FILES, { timeout: 120_000, polling: 5 })
      .catch(async (e) => {
        throw new Error(`${e.message}; error line: ${await page.locator('.qv-message-error').textContent().catch(() => 'none')}`);
      });
    const imported = performance.now();
    // The tree draws only the rows in view of a long listing; the count beside its heading is the whole.
    await page.waitForFunction(
      (n) => document.querySelector('.qv-count-badge')?.textContent === String(n) && document.querySelector('.qv-tree .qv-tree-row') !== null,
      FILES,
      { timeout: 120_000, polling: 5 },
    );
    const painted = performance.now();

    const other = await freshVault();
    const alone = await page.evaluate(
      async ([v, paths]) => {
        const t0 = performance.now();
        await window.__quillstackIpc.invoke('import_external_markdown_files', { vaultRoot: v, destParentRelative: '', sourcePaths: paths });
        return performance.now() - t0;
      },
      [other, sources],
    );
    await page.close();
    // The first round warms the host, the page and the file cache.
    if (run === 0) continue;
    throughPage.push(imported - start);
    toTree.push(painted - start);
    commandAlone.push(alone);
  }
  const [a, b, c] = [summary(throughPage), summary(toTree), summary(commandAlone)];
  const row = (label, fig) => `| ${label} | ${fig.p50.toFixed(1)} | ${fig.p95.toFixed(1)} | import command alone | ${c.p50.toFixed(1)} | ${(fig.p50 / c.p50).toFixed(2)}x |`;
  console.log(`${FILES} dropped Markdown files, ${RUNS} runs after one warm-up`);
  console.log('| figure | p50 ms | p95 ms | reference | ref p50 ms | ratio |');
  console.log('|---|---|---|---|---|---|');
  console.log(row('drop → "Imported 1000 Markdown files."', a));
  console.log(row('drop → tree lists all 1000', b));
} finally {
  await browser.close();
  await host.stop();
  await rm(dir, { recursive: true, force: true });
}
