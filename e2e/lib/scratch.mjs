// A temporary folder for the calling test file: made before its first test, removed after its last.
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

export function useScratch(prefix) {
  const scratch = { dir: '' };
  before(async () => {
    scratch.dir = await mkdtemp(path.join(os.tmpdir(), prefix));
  });
  after(() => rm(scratch.dir, { recursive: true, force: true }));
  return scratch;
}
