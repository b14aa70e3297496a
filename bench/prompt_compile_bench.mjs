// The prompt compiler in the page, in headless Chromium: `compilePrompt` of twelve 40,000-character
// notes (front matter, headings, lists, links, images, a table, a fenced block, repeated
// paragraphs), beside one regular-expression pass over the same text in the same run.
//
// usage: node bench/prompt_compile_bench.mjs [ROUNDS]   (needs web/node_modules and Chromium)
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { repoDir } from '../e2e/lib/paths.mjs';

const ROUNDS = Number(process.argv[2] ?? 20);
const NOTES = 12;
const NOTE_CHARS = 40_000;

async function compilerScript() {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const bundle = await rolldown({ input: path.join(repoDir, 'web', 'files', 'prompt', 'promptCompiler.ts'), logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'iife', name: '__compiler' });
  await bundle.close();
  return `${output[0].code}\nwindow.__compiler = __compiler;`;
}

async function main() {
  const browser = await launchBrowser();
  try {
    const page = await browser.context.newPage();
    await page.goto('about:blank');
    await page.evaluate(await compilerScript());
    const result = await page.evaluate(
      ({ rounds, notes, chars }) => {
        const pieces = [
          (i, n) => `## Section ${n} of note ${i}\n\n`,
          (i, n) => `The quarterly **budget** for team ${n} in note ${i} covers _travel_, \`tools\` and hiring plans.\n\n`,
          () => 'A paragraph that every note repeats, so deduplication has work across notes.\n\n',
          (i, n) => `- item ${n} with a [web link](https://example.test/${n}) and a [note link](other-${i}.md)\n- ![chart](img/${n}.png) second item\n\n`,
          (i, n) => `| Name | Value | Note |\n| --- | ---: | --- |\n| row ${n} | ${i} | ok |\n| row ${n + 1} | - | |\n\n`,
          (i, n) => '```ts\nconst value_' + n + ' = compute(' + i + ');\n  return value_' + n + ';\n```\n\n',
          () => '> quoted line with *stress*\n\n---\n\n',
        ];
        const docs = [];
        for (let i = 0; i < notes; i++) {
          let body = `---\ntitle: Note ${i}\ndate: "2026-01-0${(i % 9) + 1}"\ntags: [plan, budget]\ncategory: Finance\n---\n\n# Note ${i}\n\n`;
          for (let n = 0; body.length < chars; n++) body += pieces[n % pieces.length](i, n);
          docs.push({ path: `note-${i}.md`, markdown: body.slice(0, chars) });
        }
        const options = { rolePromptLead: 'You are a careful analyst.', leadQuestion: 'Summarise the plans.', outputInstruction: 'Use Markdown.' };
        const { compilePrompt } = window.__compiler;
        const ours = [];
        const bare = [];
        let outLength = 0;
        for (let r = 0; r < rounds; r++) {
          let t = performance.now();
          outLength = compilePrompt(docs, options).length;
          ours.push(performance.now() - t);
          t = performance.now();
          let replaced = 0;
          for (const d of docs) replaced += d.markdown.replace(/\*\*([^*]+)\*\*/g, '$1').length;
          bare.push(performance.now() - t);
          if (replaced < 0) throw new Error('unreachable');
        }
        const stat = (xs) => {
          const s = [...xs].sort((a, b) => a - b);
          return { p50: s[Math.floor(s.length * 0.5)], p95: s[Math.floor(s.length * 0.95)] };
        };
        return { input: docs.reduce((n, d) => n + d.markdown.length, 0), outLength, ours: stat(ours), bare: stat(bare) };
      },
      { rounds: ROUNDS, notes: NOTES, chars: NOTE_CHARS },
    );
    const f = (n) => n.toFixed(2);
    console.log(`${NOTES} notes of ${NOTE_CHARS} characters (${result.input} in all, ${result.outLength} compiled), ${ROUNDS} rounds`);
    console.log('| figure | p50 ms | p95 ms |');
    console.log('|---|---|---|');
    console.log(`| compilePrompt, 12 notes | ${f(result.ours.p50)} | ${f(result.ours.p95)} |`);
    console.log(`| one regular-expression pass over the same text | ${f(result.bare.p50)} | ${f(result.bare.p95)} |`);
    console.log(`ratio (p50): ${(result.ours.p50 / result.bare.p50).toFixed(1)}x`);
  } finally {
    await browser.close();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
