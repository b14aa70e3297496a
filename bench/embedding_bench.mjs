// Embedding in the page with the test model, in headless Chromium through the loopback host of
// the e2e build: the worker's throughput on 12,000-character texts beside a bare
// InferenceSession.run loop on the same token ids in the same page, and the model's load time
// to "ready" from the model host stand-in beside a bare session creation from the same host.
//
// usage: node bench/embedding_bench.mjs [ROUNDS]   (runs in a network namespace of its own;
// needs build-e2e, see bench/README.md)
import { mkdtemp, readdir, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchBrowser } from '../e2e/lib/browser.mjs';
import { startHost } from '../e2e/lib/host.mjs';
import { embeddingClientScript } from '../e2e/lib/ipcBundle.mjs';
import { repoDir, webDist } from '../e2e/lib/paths.mjs';
import { makeTestModel, TEST_MODEL_PREFIX, tokenIds } from '../e2e/lib/testModel.mjs';
import { startModelHost } from '../e2e/stand-ins/modelHost.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const ROUNDS = Number(process.argv[2] ?? 5);
const TEXT_LENGTH = 12_000;
const WORDS = 'the quick automobile and a happy puppy travel to the sea with cash for a meeting about plans garden kitchen music'.split(' ');

function makeTexts(count) {
  const texts = [];
  for (let t = 0; t < count; t++) {
    let s = '';
    for (let i = 0; s.length < TEXT_LENGTH; i++) s += `${WORDS[(i * 7 + t * 3) % WORDS.length]}${i % 11 === 0 ? 'x' : ''} `;
    texts.push(s.slice(0, TEXT_LENGTH));
  }
  return texts;
}

async function ortScript() {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const entry = webRequire.resolve('onnxruntime-web/wasm');
  const bundle = await rolldown({ input: entry, logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'iife', name: '__ort', codeSplitting: false });
  await bundle.close();
  return `${output[0].code}\nwindow.__ort = __ort;`;
}

const stats = (ms) => {
  const s = [...ms].sort((a, b) => a - b);
  return { p50: s[Math.floor(s.length / 2)], total: ms.reduce((a, b) => a + b, 0) };
};

async function main() {
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-embed-bench-'));
  const modelRoot = path.join(scratch, 'models');
  await makeTestModel(modelRoot);
  const host = await startHost();
  const modelHost = await startModelHost({ root: modelRoot, origins: [host.origin] });
  const browser = await launchBrowser();
  // The bare loop runs on the page's own thread, where the page policy admits no WebAssembly.
  const bareBrowser = await launchBrowser({ bypassCSP: true });
  try {
    const page = await browser.context.newPage();
    await page.goto(host.url, { waitUntil: 'load' });
    await page.evaluate(await embeddingClientScript());
    const texts = makeTexts(8);

    const load = await page.evaluate(async () => {
      const client = window.__quillstackEmbeddings;
      const start = performance.now();
      await client.embedText('warm');
      return { ms: performance.now() - start, phase: client.getEmbeddingModelState().phase };
    });
    if (load.phase !== 'ready') throw new Error(`model did not load: ${load.phase}`);

    const client = await page.evaluate(
      async ({ texts, rounds }) => {
        const times = [];
        for (let r = 0; r < rounds; r++) {
          for (const t of texts) {
            const start = performance.now();
            await window.__quillstackEmbeddings.embedText(t);
            times.push(performance.now() - start);
          }
        }
        return times;
      },
      { texts, rounds: ROUNDS },
    );

    const assets = await readdir(path.join(webDist, 'assets'));
    const mjs = assets.find((n) => /^ort-wasm-simd-threaded-.*\.mjs$/.test(n));
    const wasm = assets.find((n) => /^ort-wasm-simd-threaded-.*\.wasm$/.test(n));
    const barePage = await bareBrowser.context.newPage();
    await barePage.goto(host.url, { waitUntil: 'load' });
    await barePage.evaluate(await ortScript());
    const bare = await barePage.evaluate(
      async ({ ids, rounds, paths, modelUrl }) => {
        const ort = window.__ort;
        ort.env.wasm.wasmPaths = { mjs: new URL(paths.mjs, location.href).href, wasm: new URL(paths.wasm, location.href).href };
        ort.env.wasm.numThreads = 1;
        const loadStart = performance.now();
        const bytes = new Uint8Array(await (await fetch(modelUrl)).arrayBuffer());
        const session = await ort.InferenceSession.create(bytes);
        const loadMs = performance.now() - loadStart;
        const tensor = (values) => new ort.Tensor('int64', BigInt64Array.from(values, BigInt), [1, values.length]);
        const feeds = (list) => ({
          input_ids: tensor(list),
          attention_mask: tensor(list.map(() => 1)),
          token_type_ids: tensor(list.map(() => 0)),
        });
        // One warm-up run, as the client's first request warmed the worker.
        await session.run(feeds(ids[0]));
        const times = [];
        for (let r = 0; r < rounds; r++) {
          for (const list of ids) {
            const start = performance.now();
            await session.run(feeds(list));
            times.push(performance.now() - start);
          }
        }
        return { loadMs, times };
      },
      {
        ids: texts.map(tokenIds),
        rounds: ROUNDS,
        paths: { mjs: `/assets/${mjs}`, wasm: `/assets/${wasm}` },
        modelUrl: `${modelHost.base}${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`,
      },
    );

    const c = stats(client);
    const b = stats(bare.times);
    const perSecond = (s) => (client.length / (s.total / 1000)).toFixed(1);
    console.log(`texts: ${texts.length} x ${ROUNDS} rounds, ${TEXT_LENGTH} characters each (512 tokens after the cut)`);
    console.log('| figure | value | reference | value | ratio |');
    console.log('|---|---|---|---|---|');
    console.log(
      `| embedText throughput | ${perSecond(c)} texts/s (p50 ${c.p50.toFixed(2)} ms) | bare InferenceSession.run | ${perSecond(b)} runs/s (p50 ${b.p50.toFixed(2)} ms) | ${(c.total / b.total).toFixed(2)}x |`,
    );
    console.log(
      `| model load to "ready" | ${load.ms.toFixed(1)} ms | bare fetch + InferenceSession.create | ${bare.loadMs.toFixed(1)} ms | ${(load.ms / bare.loadMs).toFixed(2)}x |`,
    );
  } finally {
    await browser.close();
    await bareBrowser.close();
    await modelHost.close();
    await host.stop();
    await rm(scratch, { recursive: true, force: true });
  }
}

await main();
