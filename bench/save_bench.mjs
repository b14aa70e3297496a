// Control+S in the Files workspace as a user waits for it, in headless Chromium through the
// loopback host of the e2e build, with a vault of 10,000 listed notes: the time from the key to
// the note on disk and the save's status line shown, to the last command of the save answered,
// and the page's commands from the key until the page has been quiet for a second (names and
// average counts per save), beside one bare
// `write_vault_markdown_file` call of the same text from the same page, taken in turns.
//
// usage: node bench/save_bench.mjs [ROUNDS]   (needs build-e2e and
// /usr/bin/sqlite3; QS_BENCH_NOTES sets the vault's size). No model host runs: the embedding of the
// saved note fails at once, as it does offline, and is counted among the commands only if it
// reaches one.
import { mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { ipcScript } from '../e2e/lib/ipcBundle.mjs';
import { sqliteRun } from '../e2e/lib/sqlite.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const ROUNDS = Number(process.argv[2] ?? 10);
const NOTES = Number(process.env.QS_BENCH_NOTES ?? 10_000);
const FOLDERS = 100;
const LIMIT_MS = 600_000;
const QUIET_MS = 1000;

async function makeVault(vault) {
  for (let f = 0; f < FOLDERS; f++) {
    const folder = path.join(vault, `Folder ${f}`);
    await mkdir(folder, { recursive: true });
    const writes = [];
    for (let i = f; i < NOTES; i += FOLDERS)
      writes.push(writeFile(path.join(folder, `Note ${i}.md`), `---\ntitle: Note ${i}\n---\n\nA note about plan ${i}.\n`));
    await Promise.all(writes);
  }
  await writeFile(path.join(vault, 'Open.md'), '# Open\n\nThe note the benchmark saves.\n');
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-save-bench-'));
  const vault = path.join(scratch, 'vault');
  await makeVault(vault);
  const host = await startHost();
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.addInitScript((root) => localStorage.setItem('quillstack.saveFolderRoot', root), vault);
    await page.goto(host.url, { waitUntil: 'load' });
    // The first listing of a vault without index rows indexes every note in the same call.
    const row = page.locator('.qv-tree-row', { has: page.locator('.qv-tree-name', { hasText: /^Open\.md$/ }) });
    await row.waitFor({ timeout: LIMIT_MS });
    // Every note gets a stored embedding, as after indexing, so that no catch-up of missing ones
    // runs beside the saves; the page is away meanwhile.
    await page.goto('about:blank');
    const vector = JSON.stringify(Array.from({ length: 384 }, () => 1 / Math.sqrt(384)));
    await sqliteRun(path.join(vault, '.corvan', 'index.sqlite'), `UPDATE documents SET embedding = '${vector}'`);
    await page.goto(host.url, { waitUntil: 'load' });
    await row.waitFor({ timeout: LIMIT_MS });
    await page.evaluate(await ipcScript());
    await row.click();
    await page.getByRole('button', { name: 'Source', exact: true }).click();
    const editor = page.getByLabel('Markdown source');
    await editor.getByText('The note the benchmark saves.').waitFor({ timeout: LIMIT_MS });

    let calls = [];
    let answered = [];
    page.on('request', (r) => {
      if (!r.url().endsWith('/__ipc/invoke')) return;
      try {
        calls.push({ cmd: JSON.parse(r.postData() ?? '{}').cmd, t: Date.now() });
      } catch {
        /* not a command */
      }
    });
    page.on('requestfinished', (r) => {
      if (r.url().endsWith('/__ipc/invoke')) answered.push(Date.now());
    });
    const quiet = async () => {
      for (;;) {
        const last = calls.at(-1)?.t ?? 0;
        await new Promise((r) => setTimeout(r, QUIET_MS));
        if ((calls.at(-1)?.t ?? 0) === last) return;
      }
    };
    await quiet();

    const saves = [];
    const settled = [];
    const bare = [];
    const perSave = [];
    for (let round = 0; round < ROUNDS; round++) {
      // One typed word, then Control+S: to the status line, with the file on disk by then.
      await editor.getByText('The note the benchmark saves.').click();
      await page.keyboard.press('End');
      await page.keyboard.type(` w${round}`);
      await page.waitForFunction(() => [...document.querySelectorAll('button')].some((b) => b.title === 'Save (Ctrl+S)'));
      calls = [];
      answered = [];
      const keyAt = Date.now();
      const started = await page.evaluate(() => performance.now());
      await page.keyboard.press('Control+s');
      await page.waitForFunction(() => /Saved\./.test(document.querySelector('.qv-message-status')?.textContent ?? ''), null, {
        timeout: LIMIT_MS,
        polling: 'raf',
      });
      const ended = await page.evaluate(() => performance.now());
      saves.push(ended - started);
      const text = await readFile(path.join(vault, 'Open.md'), 'utf8');
      if (!text.includes(` w${round}`)) throw new Error('the note on disk lacks the typed word');
      await quiet();
      settled.push(Math.max(...answered) - keyAt);
      perSave.push(calls.map((c) => c.cmd));
      await page.evaluate(() => document.querySelector('.qv-message-error button')?.click());

      // The same text written by one bare command from the same page.
      bare.push(
        await page.evaluate(
          async ({ root, content }) => {
            const t0 = performance.now();
            await window.__quillstackIpc.invoke('write_vault_markdown_file', { vaultRoot: root, relativePath: 'Bare.md', content });
            return performance.now() - t0;
          },
          { root: vault, content: text },
        ),
      );
    }
    const counts = {};
    for (const list of perSave) for (const cmd of list) counts[cmd] = (counts[cmd] ?? 0) + 1;
    for (const k of Object.keys(counts)) counts[k] /= perSave.length;
    const load = (await readFile('/proc/loadavg', 'utf8')).split(' ')[0];
    console.log(
      JSON.stringify(
        {
          notes: NOTES,
          rounds: ROUNDS,
          load,
          controlS_to_saved_ms: { median: median(saves), min: Math.min(...saves), max: Math.max(...saves) },
          controlS_to_last_command_answered_ms: { median: median(settled), min: Math.min(...settled), max: Math.max(...settled) },
          bare_write_ms: { median: median(bare), min: Math.min(...bare), max: Math.max(...bare) },
          commands_per_save: counts,
        },
        null,
        1,
      ),
    );
  } finally {
    await browser.close();
    await host.stop();
    await rm(scratch, { recursive: true, force: true });
  }
}

await main();
