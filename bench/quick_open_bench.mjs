// Quick open's filtering on a 10k-note listing, per keystroke of a typed filter (p50/p95), beside
// a bare filter of the same paths (lower-cased substring test of every word, no ranking).
//
// usage: node bench/quick_open_bench.mjs [NOTES] [ROUNDS]
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const NOTES = Number(process.argv[2] ?? 10_000);
const ROUNDS = Number(process.argv[3] ?? 20);
const TYPED = 'project meeting notes 2024';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

async function loadQuickOpen() {
  const webRequire = createRequire(path.join(repo, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const bundle = await rolldown({ input: path.join(repo, 'web', 'files', 'quick', 'quickOpen.ts'), logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'esm' });
  await bundle.close();
  const dir = await mkdtemp(path.join(os.tmpdir(), 'qs-quick-open-bench-'));
  const file = path.join(dir, 'quickOpen.mjs');
  await writeFile(file, output[0].code);
  try {
    return await import(pathToFileURL(file).href);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// A listing like a grown vault: nested folders, mixed case, every 50th note kept out of search.
function makeListing(n) {
  const words = ['project', 'meeting', 'notes', 'plan', 'Budget', 'draft', 'Review', 'ideas', 'client', 'weekly'];
  const entries = [];
  for (let i = 0; i < n; i++) {
    const folder = `${words[i % 7]}/${words[(i * 3) % 10]}-${i % 40}`;
    const name = `${words[(i * 7) % 10]} ${words[(i * 11) % 10]} ${2000 + (i % 30)} ${i}.md`;
    const relativePath = `${folder}/${name}`;
    entries.push({ entryType: 'markdown', relativePath, name, ...(i % 50 === 0 ? { markdownSearchable: false } : {}) });
  }
  return entries;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function time(fn) {
  const times = [];
  for (let r = 0; r < ROUNDS; r++) {
    for (let k = 1; k <= TYPED.length; k++) {
      const filter = TYPED.slice(0, k);
      const start = process.hrtime.bigint();
      fn(filter);
      times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
  }
  times.sort((a, b) => a - b);
  return { p50: percentile(times, 50), p95: percentile(times, 95) };
}

const { quickOpenList, QUICK_OPEN_LIMIT } = await loadQuickOpen();
const entries = makeListing(NOTES);
const recents = entries.slice(0, 20).map((e, at) => ({ relativePath: e.relativePath, at }));
const paths = entries.map((e) => e.relativePath);

let sink = 0;
const quick = time((filter) => (sink += quickOpenList(entries, recents, filter).slice(0, QUICK_OPEN_LIMIT).length));
const bare = time((filter) => {
  const words = filter.toLowerCase().split(/\s+/).filter(Boolean);
  sink += paths.filter((p) => {
    const lower = p.toLowerCase();
    return words.every((w) => lower.includes(w));
  }).length;
});

console.log(`${NOTES} notes, ${TYPED.length} keystrokes x ${ROUNDS} rounds (typing "${TYPED}")`);
console.log('| figure | p50 ms | p95 ms | reference | p50 ms | p95 ms | p95 ratio |');
console.log('|---|---|---|---|---|---|---|');
console.log(
  `| quickOpenList per keystroke | ${quick.p50.toFixed(2)} | ${quick.p95.toFixed(2)} | bare filter of the paths | ${bare.p50.toFixed(2)} | ${bare.p95.toFixed(2)} | ${(quick.p95 / bare.p95).toFixed(2)}x |`,
);
if (sink < 0) console.log(sink);
