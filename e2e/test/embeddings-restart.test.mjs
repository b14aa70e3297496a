// The meaning-search model across starts of the loopback host, as a person uses it: one home, one
// browser profile, the host started again without --port. The page keeps its origin, so the
// model files the runtime kept in the browser's cache serve the second start, with no download.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { startHost } from '../lib/host.mjs';
import { embeddingClientScript, ipcScript } from '../lib/ipcBundle.mjs';
import { makeTestModel, TEST_MODEL_PREFIX } from '../lib/testModel.mjs';
import { makeVault } from '../lib/vaultFiles.mjs';
import { startModelHost } from '../stand-ins/modelHost.mjs';

const MODEL_FILE = `${TEST_MODEL_PREFIX}/onnx/model_quantized.onnx`;

let scratch;
let modelHost;
let scripts;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-embed-restart-'));
  await makeTestModel(path.join(scratch, 'models'));
  modelHost = await startModelHost({ root: path.join(scratch, 'models') });
  scripts = (await Promise.all([ipcScript(), embeddingClientScript()])).join('\n');
});

after(async () => {
  await modelHost?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// One day's use: the host and the browser started, one note embedded, both ended again.
async function oneStart(home, profile, vaultRoot) {
  const host = await startHost({ home });
  modelHost.allowOrigin(host.origin);
  const browser = await launchBrowser({ profile });
  const before = modelHost.requests.length;
  try {
    const page = await browser.context.newPage();
    await page.goto(host.url, { waitUntil: 'load' });
    await page.evaluate(scripts);
    await page.evaluate((root) => window.__quillstackIpc.invoke('list_vault_entries', { vaultRoot: root }), vaultRoot);
    const outcomes = await page.evaluate((root) => window.__quillstackEmbeddings.indexNoteEmbeddings(root, ['cars.md']), vaultRoot);
    assert.deepEqual(outcomes, [{ path: 'cars.md', outcome: 'stored' }]);
  } finally {
    await browser.close();
    assert.deepEqual(await host.stop(), { code: 0, signal: null });
  }
  const downloads = modelHost.requests.slice(before).filter((r) => r.method === 'GET' && r.path === MODEL_FILE && r.status === 200);
  return { origin: host.origin, downloads: downloads.length };
}

test('a second start with the same home and browser profile keeps the origin and downloads no model', async () => {
  const home = path.join(scratch, 'home');
  const profile = path.join(scratch, 'profile');
  await mkdir(home);
  await mkdir(profile);
  const vaultRoot = await makeVault(scratch, { 'cars.md': '# Cars\n\nA quick automobile.\n' });
  const first = await oneStart(home, profile, vaultRoot);
  assert.equal(first.downloads, 1, 'the first start downloads the model');
  const second = await oneStart(home, profile, vaultRoot);
  assert.equal(second.origin, first.origin, 'the host listens on the port of its last start');
  assert.equal(second.downloads, 0, 'the model comes from the browser cache');
});
