// The page's own command door, web/shell/ipc.ts, compiled by the front end's bundler into a
// script that defines `window.__quillstackIpc`. A test evaluates it in the loaded page, so the
// real module runs in the page's origin, under its policy, with the key from its address.
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { repoDir } from './paths.mjs';

export async function ipcScript() {
  const webRequire = createRequire(path.join(repoDir, 'web', 'package.json'));
  const { rolldown } = await import(pathToFileURL(webRequire.resolve('rolldown')).href);
  const bundle = await rolldown({ input: path.join(repoDir, 'web', 'shell', 'ipc.ts'), logLevel: 'silent' });
  const { output } = await bundle.generate({ format: 'iife', name: '__quillstackIpc' });
  await bundle.close();
  return `${output[0].code}\nwindow.__quillstackIpc = __quillstackIpc;`;
}
