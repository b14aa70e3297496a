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
  const bundle = await rolldown({
    input: path.join(repoDir, 'web', entry),
    logLevel: 'silent',
    plugins,
    transform: { jsx: 'react-jsx', define: { 'process.env.NODE_ENV': '"production"' } },
  });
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

async function servedWorkerPlugin() {
  const workerPath = await embeddedWorkerPath();
  return {
    name: 'served-embedding-worker',
    transform(code, id) {
      if (!id.endsWith(path.join('files', 'embeddings', 'embeddingClient.ts'))) return null;
      if (!code.includes(WORKER_REFERENCE)) throw new Error('the embedding client no longer starts its worker as expected');
      return code.replace(WORKER_REFERENCE, `new URL(${JSON.stringify(workerPath)}, location.href)`);
    },
  };
}

export async function embeddingClientScript() {
  return pageScript('files/embeddings/embeddingClient.ts', '__quillstackEmbeddings', [await servedWorkerPlugin()]);
}

// Mounts QuickOpenDialog into the page on its own, as the Files workspace hosts it, and records
// what it hands back; style sheets are left out.
const QUICK_OPEN_HARNESS = `
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import { QuickOpenDialog } from './QuickOpenDialog';
export { indexNoteEmbeddings } from '../embeddings/embeddingClient';
export { invoke } from '../../shell/ipc';

export function mount({ vaultRoot, entries, recents }) {
  const record = { picks: [], closes: 0 };
  function Host() {
    const [open, setOpen] = useState(true);
    record.reopen = () => setOpen(true);
    record.open = open;
    return (
      <QuickOpenDialog
        open={open}
        vaultRoot={vaultRoot}
        entries={entries}
        recents={recents}
        onClose={() => { record.closes += 1; setOpen(false); }}
        onPick={(entry) => { record.picks.push(entry.relativePath); setOpen(false); }}
      />
    );
  }
  const el = document.createElement('div');
  document.body.appendChild(el);
  createRoot(el).render(<Host />);
  return record;
}
`;

export async function quickOpenScript() {
  const harnessId = path.join(repoDir, 'web', 'files', 'quick', '__quickOpenHarness.tsx');
  const harness = {
    name: 'quick-open-harness',
    resolveId(source) {
      if (source === harnessId) return harnessId;
      if (source.endsWith('.css')) return '\0no-style';
      return null;
    },
    load(id) {
      if (id === harnessId) return QUICK_OPEN_HARNESS;
      if (id === '\0no-style') return 'export {};';
      return null;
    },
  };
  return pageScript(path.relative(path.join(repoDir, 'web'), harnessId), '__quillstackQuickOpen', [harness, await servedWorkerPlugin()]);
}
