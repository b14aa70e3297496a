// The Files search's per-keystroke work in the page, in headless Chromium: name filtering of a
// 10,000-entry listing plus `rankSearchResults` with 40 meaning and 24 keyword hits, for each
// prefix of a typed query, beside a bare `Array.filter` of the same paths by the same text.
//
// usage: node bench/search_ranking_bench.mjs [ROUNDS]   (needs web/node_modules and Chromium)
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { repoDir } from '../e2e/lib/paths.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const ENTRIES = 10_000;
const QUERIES = ['p', 'pl', 'pla', 'plan', 'plan ', 'plan b', 'plan bu', 'plan bud', 'plan budget'];

async function rankingScript() {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const bundle = await rolldown({ input: path.join(repoDir, 'web', 'files', 'search', 'searchRanking.ts'), logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'iife', name: '__ranking' });
  await bundle.close();
  return `${output[0].code}\nwindow.__ranking = __ranking;`;
}

async function main() {
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto('about:blank');
    await page.evaluate(await rankingScript());
    const result = await page.evaluate(
      ({ rounds, size, queries }) => {
        const words = ['plan', 'budget', 'notes', 'meeting', 'draft', 'report', 'ideas', 'q3', 'launch', 'review'];
        const entries = [];
        for (let d = 0; d < 100; d++) {
          const folder = `area-${d}`;
          entries.push({ entryType: 'directory', relativePath: folder, name: folder });
          for (let n = 0; entries.length < ((d + 1) * size) / 100; n++) {
            const name = `${words[(d + n) % words.length]} ${words[(d * 3 + n * 7) % words.length]} ${n}.md`;
            entries.push({ entryType: 'markdown', relativePath: `${folder}/${name}`, name });
          }
        }
        const notes = entries.filter((e) => e.entryType === 'markdown');
        const hits = (count, seed) =>
          Array.from({ length: count }, (_, i) => ({ relativePath: notes[(i * 97 + seed) % notes.length].relativePath, score: 0.9 - i * 0.01 }));
        const meaning = hits(40, 13);
        const keyword = hits(24, 71);
        const { filterEntriesByName, rankSearchResults, entryIndex } = window.__ranking;
        const ours = [];
        const bare = [];
        for (let r = 0; r < rounds; r++) {
          // A fresh listing each round, as after a refresh: no answer of an earlier round is reused.
          const listing = entries.slice();
          for (const q of queries) {
            let t = performance.now();
            // What one keystroke costs the sidebar: the tree's name filter and the ranked list.
            const filtered = filterEntriesByName(listing, q);
            const ranked = rankSearchResults(listing, q, keyword, meaning, entryIndex(listing));
            ours.push(performance.now() - t);
            t = performance.now();
            const lower = q.trim().toLowerCase();
            const plain = listing.filter((e) => e.name.toLowerCase().includes(lower));
            bare.push(performance.now() - t);
            if (filtered.length + ranked.length + plain.length < 0) throw new Error('unreachable');
          }
        }
        const stat = (xs) => {
          const s = [...xs].sort((a, b) => a - b);
          return { p50: s[Math.floor(s.length * 0.5)], p95: s[Math.floor(s.length * 0.95)] };
        };
        return { entries: entries.length, keystrokes: ours.length, ours: stat(ours), bare: stat(bare) };
      },
      { rounds: ROUNDS, size: ENTRIES, queries: QUERIES },
    );
    const f = (n) => n.toFixed(3);
    console.log(`listing ${result.entries} entries, ${result.keystrokes} keystrokes (${QUERIES.length} prefixes x ${ROUNDS})`);
    console.log('| figure | p50 ms | p95 ms |');
    console.log('|---|---|---|');
    console.log(`| name filter + rankSearchResults (40 meaning, 24 keyword hits) | ${f(result.ours.p50)} | ${f(result.ours.p95)} |`);
    console.log(`| bare Array.filter of the names | ${f(result.bare.p50)} | ${f(result.bare.p95)} |`);
    console.log(`ratio p50: ${(result.ours.p50 / Math.max(result.bare.p50, 1e-6)).toFixed(2)}x`);
  } finally {
    await browser.close();
  }
}

await main();
