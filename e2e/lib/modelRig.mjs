// What the tests that embed in the page share: a scratch folder with the test model, the
// loopback host, the model host stand-in answering the host's page, and one browser.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { startModelHost } from '../stand-ins/modelHost.mjs';
import { launchBrowser } from './browser.mjs';
import { startHost } from './host.mjs';
import { makeTestModel } from './testModel.mjs';

export async function startModelRig(name) {
  const scratch = await mkdtemp(path.join(os.tmpdir(), `qs-${name}-`));
  await makeTestModel(path.join(scratch, 'models'));
  const [host, browser] = await Promise.all([startHost(), launchBrowser()]);
  const modelHost = await startModelHost({ root: path.join(scratch, 'models'), origins: [host.origin] });
  return {
    scratch,
    host,
    browser,
    modelHost,
    async close() {
      await browser.close();
      await modelHost.close();
      assert.deepEqual(await host.stop(), { code: 0, signal: null });
      await rm(scratch, { recursive: true, force: true });
    },
  };
}
