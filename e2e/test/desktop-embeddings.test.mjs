// The WebKitGTK window embeds a text with the test model: the worker the program serves, the
// runtime's WebAssembly and the page policy all work in the desktop web view too. Runs the
// e2e build's desktop host under a private Xvfb server.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { embeddingClientScript } from '../lib/ipcBundle.mjs';
import { buildDir, repoDir } from '../lib/paths.mjs';
import { expectedEmbedding, makeTestModel, TEST_MODEL_PREFIX } from '../lib/testModel.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

const PAGE_ORIGIN = 'quillstack://app';
const pageScriptBin = process.env.QS_PAGE_SCRIPT_BIN ?? path.join(buildDir, 'src/shell/gtk/quillstack_page_script');
const withXvfb = path.join(repoDir, 'src/shell/gtk/with_xvfb.py');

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

async function runInDesktopPage(body) {
  const file = path.join(scratch, 'script.js');
  await writeFile(file, body);
  const home = await mkdtemp(path.join(scratch, 'home-'));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'),
    XDG_CONFIG_HOME: path.join(home, 'config'),
    GSETTINGS_BACKEND: 'memory',
  };
  const { stdout } = await promisify(execFile)('/usr/bin/python3', [withXvfb, pageScriptBin, file], {
    env,
    timeout: 150_000,
    maxBuffer: 16 * 1024 * 1024,
  });
  return JSON.parse(stdout.trim().split('\n').at(-1));
}

test('the desktop window embeds a text with the test model', async () => {
  const client = await embeddingClientScript();
  const result = await runInDesktopPage(`${client}
    const client = window.__quillstackEmbeddings;
    const phases = [client.getEmbeddingModelState().phase];
    client.subscribeEmbeddingModelState(() => phases.push(client.getEmbeddingModelState().phase));
    try {
      const vector = await client.embedText('A quick automobile, a happy puppy.');
      return { vector, phases, origin: location.origin };
    } catch (e) {
      return { error: String(e && e.message || e), phases, model: client.getEmbeddingModelState() };
    }`);
  assert.equal(result.error, undefined, JSON.stringify(result));
  assert.equal(result.origin, PAGE_ORIGIN);
  assert.deepEqual([...new Set(result.phases)], ['idle', 'downloading', 'ready']);
  const expected = expectedEmbedding('A quick automobile, a happy puppy.');
  assert.equal(result.vector.length, expected.length);
  for (let i = 0; i < expected.length; i++) assert.ok(Math.abs(result.vector[i] - expected[i]) <= 1e-6, `[${i}]`);
  // The model came from the model host, asked for by the program's own page.
  const model = modelHost.requests.find((r) => r.path === `${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`);
  assert.equal(model?.status, 200);
  assert.equal(model.origin, PAGE_ORIGIN);
});
