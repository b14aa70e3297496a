// Embeddings computed in the page: the worker the program serves loads the test model from the
// model host stand-in with the runtime shipped in the embedded assets, and the vectors it gives
// reach the vault index.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { embeddingClientScript, ipcScript } from '../lib/ipcBundle.mjs';
import { expectedEmbedding, makeTestModel, TEST_MODEL_PREFIX } from '../lib/testModel.mjs';
import { assertCloseVector, makeVault, storedEmbeddings } from '../lib/vaultFiles.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

const MODEL_FILE = `${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`;

let host;
let modelHost;
let scripts;
let scratch;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-embed-'));
  const modelRoot = path.join(scratch, 'models');
  await makeTestModel(modelRoot);
  host = await startHost();
  modelHost = await startModelHost({ root: modelRoot, origins: [host.origin] });
  scripts = (await Promise.all([ipcScript(), embeddingClientScript()])).join('\n');
});

after(async () => {
  await modelHost?.close();
  if (host) assert.deepEqual(await host.stop(), { code: 0, signal: null });
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// A browser of its own per case: the runtime keeps downloaded model files in the profile's cache.
async function withPage(use) {
  const browser = await launchBrowser();
  const requests = [];
  browser.context.on('request', (r) => requests.push(r.url()));
  const page = await browser.context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  try {
    await page.goto(host.url, { waitUntil: 'load' });
    await page.evaluate(scripts);
    await page.evaluate(() => {
      const client = window.__quillstackEmbeddings;
      window.__modelStates = [client.getEmbeddingModelState()];
      client.subscribeEmbeddingModelState(() => window.__modelStates.push(client.getEmbeddingModelState()));
    });
    return await use(page, { requests, errors });
  } finally {
    await browser.close();
  }
}

const phases = (states) => states.map((s) => s.phase).filter((p, i, all) => p !== all[i - 1]);

describe('embeddings in the page', () => {
  test('the model loads idle, downloading, ready; three notes, one blank, store two exact vectors', async () => {
    const notes = {
      'cars.md': '---\ntitle: "Car notes"\ntags: [x]\n---\nA quick automobile and a red vehicle.\n',
      'pets/dog.md': '# Dog\n\nMy puppy is happy today.',
      'blank.md': '   \n\n',
    };
    const vaultRoot = await makeVault(scratch, notes);
    const before = modelHost.requests.length;
    await withPage(async (page, { requests, errors }) => {
      await page.evaluate((root) => window.__quillstackIpc.invoke('list_vault_entries', { vaultRoot: root }), vaultRoot);
      const outcomes = await page.evaluate(
        (root) => window.__quillstackEmbeddings.indexNoteEmbeddings(root, ['cars.md', 'pets/dog.md', 'blank.md', ' cars.md']),
        vaultRoot,
      );
      assert.deepEqual(outcomes, [
        { path: 'cars.md', outcome: 'stored' },
        { path: 'pets/dog.md', outcome: 'stored' },
        { path: 'blank.md', outcome: 'skipped' },
      ]);
      const states = await page.evaluate(() => window.__modelStates);
      assert.deepEqual(phases(states), ['idle', 'downloading', 'ready']);
      assert.ok(
        states.some((s) => s.phase === 'downloading' && s.detail),
        'downloading names what it fetches',
      );
      assert.deepEqual(states.at(-1), { phase: 'ready', progressPct: 100 });
      const noteStates = await page.evaluate(() =>
        ['cars.md', 'pets/dog.md', 'blank.md'].map((p) => window.__quillstackEmbeddings.getNoteEmbeddingState(p)?.state),
      );
      assert.deepEqual(noteStates, ['indexed', 'indexed', 'queued']);

      const stored = await storedEmbeddings(vaultRoot);
      assertCloseVector(stored['cars.md'], expectedEmbedding('Title: Car notes\n\nA quick automobile and a red vehicle.'), 'cars.md');
      assertCloseVector(stored['pets/dog.md'], expectedEmbedding('Title: Dog\n\n# Dog\n\nMy puppy is happy today.'), 'dog.md');
      assert.equal(stored['blank.md'], null);

      // The page is cross-origin isolated, so the worker's runtime can share memory with its threads.
      assert.equal(await page.evaluate(() => self.crossOriginIsolated), true);

      // The worker fetched nothing but the program's own files and the model host's.
      const allowed = new Set([host.origin, modelHost.base]);
      for (const url of requests) assert.ok(allowed.has(new URL(url).origin), `unexpected request ${url}`);
      assert.ok(
        requests.some((u) => /\/assets\/ort-wasm-simd-threaded-.*\.wasm$/.test(u)),
        'the runtime came from the program',
      );
      assert.ok(
        requests.some((u) => u === `${modelHost.base}${MODEL_FILE}`),
        'the model came from the model host',
      );
      assert.deepEqual(errors, []);
    });
    const served = modelHost.requests.slice(before);
    assert.ok(served.length > 0);
    for (const r of served) assert.equal(r.origin, host.origin, `${r.path} was asked for by the page's origin`);
  });

  test('three workers embed notes side by side, each vector exact, the model fetched once for all of them', async () => {
    const texts = ['A quick automobile.', 'My puppy is happy.', 'Cash for the trip.', 'A red vehicle.', 'The kitten sleeps.', 'Plans for the budget.'];
    const notes = Object.fromEntries(texts.map((t, i) => [`n${i}.md`, t]));
    const vaultRoot = await makeVault(scratch, notes);
    await withPage(async (page, { errors }) => {
      const made = await page.evaluate(async (root) => {
        // The page setting a benchmark uses for the pool's shape: three workers on any machine.
        localStorage.setItem('quillstack.embeddingWorkers', '3');
        const Real = window.Worker;
        window.__workersMade = 0;
        window.Worker = class extends Real {
          constructor(...args) {
            super(...args);
            window.__workersMade++;
          }
        };
        await window.__quillstackIpc.invoke('list_vault_entries', { vaultRoot: root });
        await window.__quillstackEmbeddings.embedText('warm up');
        return window.__workersMade;
      }, vaultRoot);
      assert.equal(made, 1, 'one worker until the model has loaded');
      const fetched = modelHost.requests.filter((r) => r.path === MODEL_FILE).length;
      const result = await page.evaluate(
        async (paths) => {
          const root = paths.root;
          const outcomes = await window.__quillstackEmbeddings.indexNoteEmbeddings(root, paths.names);
          return { outcomes, phase: window.__quillstackEmbeddings.getEmbeddingModelState().phase, made: window.__workersMade };
        },
        { root: vaultRoot, names: Object.keys(notes) },
      );
      assert.equal(result.made, 3);
      assert.deepEqual(
        result.outcomes,
        Object.keys(notes).map((path) => ({ path, outcome: 'stored' })),
      );
      assert.equal(result.phase, 'ready');
      // The other two workers read the model from the browser's cache, not from the host again.
      assert.equal(modelHost.requests.filter((r) => r.path === MODEL_FILE).length, fetched);
      const stored = await storedEmbeddings(vaultRoot);
      for (const [name, text] of Object.entries(notes)) assertCloseVector(stored[name], expectedEmbedding(text), name);
      assert.deepEqual(phases(await page.evaluate(() => window.__modelStates)), ['idle', 'downloading', 'ready']);
      assert.deepEqual(errors, []);
    });
  });

  test('a meaning query finds the note written in its synonyms first', async () => {
    const vaultRoot = await makeVault(scratch, {
      'vehicles.md': '# Garage\n\nThe automobile is fast.',
      'animals.md': '# Pets\n\nA puppy and a kitten.',
      'money.md': '# Budget\n\nCash for the trip.',
    });
    await withPage(async (page) => {
      const hits = await page.evaluate(async (root) => {
        const { invoke } = window.__quillstackIpc;
        const client = window.__quillstackEmbeddings;
        await invoke('list_vault_entries', { vaultRoot: root });
        await client.indexNoteEmbeddings(root, ['vehicles.md', 'animals.md', 'money.md']);
        const query = await client.embedText('quick car');
        return invoke('search_vault_by_embedding', { vaultRoot: root, queryEmbeddingJson: JSON.stringify(query), limit: 10 });
      }, vaultRoot);
      assert.ok(hits.length > 0, 'the query found notes');
      assert.equal(hits[0].relativePath, 'vehicles.md', JSON.stringify(hits));
      for (const other of hits.slice(1)) assert.ok(other.score < hits[0].score, JSON.stringify(hits));
    });
  });

  test('a model file the host answers 404 fails the model with the runtime text and fails the note', async () => {
    const vaultRoot = await makeVault(scratch, { 'a.md': 'quick car' });
    const restore = modelHost.fail(MODEL_FILE, 404);
    try {
      await withPage(async (page) => {
        const result = await page.evaluate(async (root) => {
          const client = window.__quillstackEmbeddings;
          const first = await client.indexNoteEmbeddings(root, ['a.md']);
          const later = await client.embedText('again').then(
            () => 'resolved',
            (e) => e.message,
          );
          return { first, later, note: client.getNoteEmbeddingState('a.md'), model: client.getEmbeddingModelState() };
        }, vaultRoot);
        assert.equal(result.model.phase, 'failed');
        assert.equal(result.model.progressPct, 0);
        assert.match(result.model.detail, /model_quantized\.onnx/);
        assert.equal(result.note.state, 'failed');
        assert.equal(result.note.error, result.model.detail);
        assert.deepEqual(result.first, [{ path: 'a.md', outcome: 'failed', error: result.model.detail }]);
        assert.equal(result.later, result.model.detail);
      });
    } finally {
      restore();
    }
  });

  test('with the model host unreachable the model fails with a text that says so, and the next use tries again', async () => {
    const vaultRoot = await makeVault(scratch, { 'a.md': 'quick car' });
    const restart = async () => {
      modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [host.origin] });
    };
    await modelHost.close();
    modelHost = null;
    try {
      await withPage(async (page) => {
        const offline = await page.evaluate(async (root) => {
          const client = window.__quillstackEmbeddings;
          const outcomes = await client.indexNoteEmbeddings(root, ['a.md']);
          return { outcomes, model: client.getEmbeddingModelState() };
        }, vaultRoot);
        const text = 'The meaning-search model could not be downloaded (no connection to its host). Name and keyword search still work.';
        assert.deepEqual(offline.model, { phase: 'failed', progressPct: 0, detail: text });
        assert.deepEqual(offline.outcomes, [{ path: 'a.md', outcome: 'failed', error: text }]);

        await restart();
        const vector = await page.evaluate(() => window.__quillstackEmbeddings.embedText('happy dog'));
        assertCloseVector(vector, expectedEmbedding('happy dog'), 'query after the host came back');
        assert.equal(await page.evaluate(() => window.__quillstackEmbeddings.getEmbeddingModelState().phase), 'ready');
      });
    } finally {
      if (!modelHost) await restart();
    }
  });

  test('while a model file is held the model stays downloading and commands still answer', async () => {
    const release = modelHost.hold(MODEL_FILE);
    let released = false;
    try {
      await withPage(async (page) => {
        await page.evaluate(() => {
          window.__pending = window.__quillstackEmbeddings.embedText('happy dog');
        });
        await page.waitForFunction(() => window.__modelStates.some((s) => s.phase === 'downloading'));
        // The held answer keeps the load going; the back end meanwhile answers as usual.
        const version = await page.evaluate(() => window.__quillstackIpc.invoke('plugin:app|version'));
        assert.match(version, /^\d+\.\d+\.\d+/);
        assert.equal(await page.evaluate(() => window.__quillstackEmbeddings.getEmbeddingModelState().phase), 'downloading');
        release();
        released = true;
        const vector = await page.evaluate(() => window.__pending);
        assertCloseVector(vector, expectedEmbedding('happy dog'), 'query');
        assert.equal(await page.evaluate(() => window.__quillstackEmbeddings.getEmbeddingModelState().phase), 'ready');
      });
    } finally {
      if (!released) release();
    }
  });
});
