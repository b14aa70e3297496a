// Front-end modules compiled by the front end's own bundler into one page script; the note
// preview and the PDF export as `window.__quillstackPreview`. A test evaluates it in the host's loaded page, so the
// real components run in the page's origin, under its policy, and read the fonts the host embeds.
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { repoDir } from './paths.mjs';

const webDir = path.join(repoDir, 'web');
const ENTRY = '\0quillstack-preview-harness';

const entrySource = `
import { createElement } from 'react';
import { createRoot } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { marked } from 'marked';
import pdfMake from 'pdfmake/build/pdfmake';
import { MarkdownPreview } from ${JSON.stringify(path.join(webDir, 'files/preview/MarkdownPreview.tsx'))};
import { buildNotePdfDocument } from ${JSON.stringify(path.join(webDir, 'files/pdf/buildNotePdfDocument.ts'))};
import { renderPdfBytes } from ${JSON.stringify(path.join(webDir, 'files/pdf/pdfRenderer.ts'))};

let root;
const results = [];
window.__quillstackPreview = {
  results,
  /** Shows a preview in a scrolling box of the given height; the results of its exports collect in results. */
  mount(props, { height = 400 } = {}) {
    let box = document.getElementById('qs-preview-box');
    if (!box) {
      box = document.createElement('div');
      box.id = 'qs-preview-box';
      document.body.prepend(box);
    }
    box.style.cssText = 'position:fixed;inset:0 auto auto 0;width:700px;overflow-y:auto;background:#fff;z-index:99999;height:' + height + 'px';
    root?.unmount();
    root = createRoot(box);
    flushSync(() => root.render(createElement(MarkdownPreview, { ...props, onPdfExportDone: (r) => results.push(r) })));
    return box;
  },
  unmount() {
    root?.unmount();
    root = undefined;
  },
  buildNotePdfDocument,
  renderPdfBytes,
  marked,
  pdfMake,
};
`;

/** Compiles `source` (a module that may import from web/) into one page script. */
export async function pageScript(source) {
  const webRequire = createRequire(path.join(webDir, 'package.json'));
  const { build } = await import(pathToFileURL(webRequire.resolve('vite')).href);
  const { default: react } = await import(pathToFileURL(webRequire.resolve('@vitejs/plugin-react')).href);
  const harness = {
    name: 'quillstack-page-harness',
    resolveId: (id) => (id === ENTRY ? ENTRY : null),
    load: (id) => (id === ENTRY ? source : null),
  };
  const output = await build({
    configFile: false,
    root: webDir,
    logLevel: 'silent',
    plugins: [react(), harness],
    define: { 'process.env.NODE_ENV': '"production"' },
    build: {
      write: false,
      minify: true,
      cssCodeSplit: false,
      rollupOptions: { input: ENTRY, output: { format: 'iife', entryFileNames: 'harness.js' } },
    },
  });
  const chunks = (Array.isArray(output) ? output : [output]).flatMap((o) => o.output);
  const script = chunks.find((c) => c.type === 'chunk' && c.fileName === 'harness.js');
  const css = chunks.filter((c) => c.type === 'asset' && c.fileName.endsWith('.css')).map((c) => String(c.source));
  // The style sheets go in as a style element (the page allows inline styles).
  const styles = css.length
    ? `{ const s = document.createElement('style'); s.textContent = ${JSON.stringify(css.join('\n'))}; document.head.append(s); }\n`
    : '';
  return styles + script.code;
}

export function previewScript() {
  return pageScript(entrySource);
}
