// The WebKitGTK window embeds a text with the test model: the worker the program serves, the
// runtime's WebAssembly and its threads, and the page policy all work in the desktop web view too. Runs the
// e2e build's desktop host under a private Xvfb server.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { embeddingClientScript } from '../lib/ipcBundle.mjs';
import { DESKTOP_PAGE_ORIGIN as PAGE_ORIGIN, runInDesktopPage } from '../lib/desktopPage.mjs';
import { expectedEmbedding, makeTestModel, TEST_MODEL_PREFIX } from '../lib/testModel.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

let scratch;
let modelHost;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-embed-'));
  await makeTestModel(path.join(scratch, 'models'));
  modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [PAGE_ORIGIN] });
});

after(async () => {
  await modelHost?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('the desktop window embeds a text with the test model', async () => {
  const client = await embeddingClientScript();
  const result = await runInDesktopPage(
    scratch,
    `${client}
    const client = window.__quillstackEmbeddings;
    const phases = [client.getEmbeddingModelState().phase];
    client.subscribeEmbeddingModelState(() => phases.push(client.getEmbeddingModelState().phase));
    try {
      const vector = await client.embedText('A quick automobile, a happy puppy.');
      return { vector, phases, origin: location.origin, shared: typeof SharedArrayBuffer };
    } catch (e) {
      return { error: String(e && e.message || e), phases, model: client.getEmbeddingModelState() };
    }`,
  );
  assert.equal(result.error, undefined, JSON.stringify(result));
  assert.equal(result.origin, PAGE_ORIGIN);
  // The program's web-process module gives the page shared memory for the runtime's threads.
  assert.equal(result.shared, 'function');
  assert.deepEqual([...new Set(result.phases)], ['idle', 'downloading', 'ready']);
  const expected = expectedEmbedding('A quick automobile, a happy puppy.');
  assert.equal(result.vector.length, expected.length);
  for (let i = 0; i < expected.length; i++) assert.ok(Math.abs(result.vector[i] - expected[i]) <= 1e-6, `[${i}]`);
  // The model came from the model host, asked for by the program's own page: its size first (one
  // byte of it), then the whole file.
  const model = modelHost.requests.filter((r) => r.path === `${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`);
  assert.deepEqual(
    model.map((r) => [r.status, r.origin]),
    [
      [206, PAGE_ORIGIN],
      [200, PAGE_ORIGIN],
    ],
  );
});
