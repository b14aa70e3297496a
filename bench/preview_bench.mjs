// The note preview and the PDF export in headless Chromium, against the loopback host's page:
// a 50,000-character note (headings, code, tables) to first paint of the preview, beside marked
// straight into innerHTML; the PDF of that note, beside the PDF generator on its plain paragraphs.
// Run from the repository: node bench/preview_bench.mjs [runs]   (needs the e2e or default build)
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { previewScript } from '../e2e/lib/pageBundle.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const RUNS = Number(process.argv[2] ?? 15);
const NOTE_LENGTH = 50_000;

function makeNote() {
  const parts = [];
  let n = 0;
  while (parts.join('\n\n').length < NOTE_LENGTH) {
    n += 1;
    parts.push(`## Section ${n}`);
    parts.push(`Some **ordinary** prose with *emphasis*, \`inline code\` and a [link](https://example.com/${n}). `.repeat(3));
    parts.push('```ts\n' + `function section${n}(value: number): number {\n  // square it\n  return value * value + ${n};\n}\n` + '```');
    parts.push('| name | value | note |\n|---|---|---|\n' + Array.from({ length: 4 }, (_, i) => `| row ${i} | ${i * n} | cell text |`).join('\n'));
    parts.push(`- item one of ${n}\n- item two\n  - nested item`);
  }
  return parts.join('\n\n').slice(0, NOTE_LENGTH);
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

function summary(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return { p50: percentile(sorted, 50), p95: percentile(sorted, 95) };
}

const note = makeNote();
const [host, browser, harness] = await Promise.all([startHost(), launchBrowser(), previewScript()]);
try {
  const page = await browser.context.newPage();
  await page.goto(host.url, { waitUntil: 'load' });
  await page.evaluate(harness);

  const measure = (what) =>
    page.evaluate(
      async ([kind, markdown]) => {
        const h = window.__quillstackPreview;
        const painted = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const start = performance.now();
        if (kind === 'preview') {
          h.mount({ markdown });
        } else if (kind === 'marked') {
          const box = h.mount({ markdown: '' });
          box.innerHTML = `<div class="markdown-preview">${h.marked.parse(markdown, { gfm: true })}</div>`;
        } else if (kind === 'pdf') {
          await h.renderPdfBytes(h.buildNotePdfDocument(markdown, 'Bench'));
          return performance.now() - start;
        } else {
          const paragraphs = markdown.split(/\n{2,}/).map((text) => ({ text }));
          await h.renderPdfBytes({ pageSize: 'A4', defaultStyle: { font: 'Roboto' }, content: paragraphs });
          return performance.now() - start;
        }
        await painted();
        const took = performance.now() - start;
        h.unmount();
        await painted();
        return took;
      },
      [what, note],
    );

  // One warm-up of each, so the figures leave out first-load work (fonts, code compilation).
  for (const kind of ['preview', 'marked', 'pdf', 'plain-pdf']) await measure(kind);
  const figures = {};
  for (const kind of ['preview', 'marked', 'pdf', 'plain-pdf']) {
    const times = [];
    for (let i = 0; i < RUNS; i++) times.push(await measure(kind));
    figures[kind] = summary(times);
  }
  const row = (label, fig, refLabel, ref) =>
    `| ${label} | ${fig.p50.toFixed(1)} | ${fig.p95.toFixed(1)} | ${refLabel} | ${ref.p50.toFixed(1)} | ${(fig.p50 / ref.p50).toFixed(2)}x |`;
  console.log(`note: ${note.length} characters, ${RUNS} runs each`);
  console.log('| figure | p50 ms | p95 ms | reference | ref p50 ms | ratio |');
  console.log('|---|---|---|---|---|---|');
  console.log(row('preview to first paint', figures.preview, 'marked → innerHTML', figures.marked));
  console.log(row('note PDF (build + generate)', figures.pdf, 'generator on plain paragraphs', figures['plain-pdf']));
} finally {
  await browser.close();
  await host.stop();
}
