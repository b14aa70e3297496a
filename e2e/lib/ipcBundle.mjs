// Front-end modules compiled by the front end's bundler into scripts that a test evaluates in
// the loaded page, so the real modules run in the page's origin, under its policy, with the key
// from its address: the command door web/shell/ipc.ts (`window.__quillstackIpc`) and the
// embedding client (`window.__quillstackEmbeddings`), which starts the worker the program serves.
import { readdir } from 'node:fs/promises';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { repoDir, webDist } from './paths.mjs';

async function pageScript(entry, name, plugins = []) {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const bundle = await rolldown({ input: path.join(repoDir, 'web', entry), logLevel: 'silent', plugins });
  const { output } = await bundle.generate({ format: 'iife', name });
  await bundle.close();
  return `${output[0].code}\nwindow.${name} = ${name};`;
}

export function ipcScript() {
  return pageScript('shell/ipc.ts', '__quillstackIpc');
}

const WORKER_REFERENCE = "new URL('./embedding.worker.ts', import.meta.url)";

/** The embedded build's worker script, by its hashed name. */
export async function embeddedWorkerPath() {
  const names = (await readdir(path.join(webDist, 'assets'))).filter((n) => /^embedding\.worker-.*\.js$/.test(n));
  if (names.length !== 1) throw new Error(`expected one embedding worker in ${webDist}, found ${names.length}`);
  return `/assets/${names[0]}`;
}

export async function embeddingClientScript() {
  const workerPath = await embeddedWorkerPath();
  const pointAtServedWorker = {
    name: 'served-embedding-worker',
    transform(code, id) {
      if (!id.endsWith(path.join('files', 'embeddingClient.ts'))) return null;
      if (!code.includes(WORKER_REFERENCE)) throw new Error('the embedding client no longer starts its worker as expected');
      return code.replace(WORKER_REFERENCE, `new URL(${JSON.stringify(workerPath)}, location.href)`);
    },
  };
  return pageScript('files/embeddingClient.ts', '__quillstackEmbeddings', [pointAtServedWorker]);
}
