#!/usr/bin/env node
// Reads every import of the front end (static, `export … from`, dynamic `import()` and worker
// `new URL(…, import.meta.url)`) and fails when the files import each other in a circle, when a
// folder imports a folder above it in the layer order, or when a relative import names no file.
//
// usage: node .ci/check-imports.mjs [WEB_DIR] [--order app,packs,…] [--graph]
// The order runs from the top (may import everything below it) to the ground (imports no other
// layer). A layer is a top-level folder of WEB_DIR; files directly in WEB_DIR (build settings)
// belong to no layer and may import any, but no layer may import them.
import { readdirSync, readFileSync, statSync, existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WEB_LAYERS } from './layers.mjs';
import { runWhenMain } from './checker-cli.mjs';

// The order lives beside the C++ checker's, in one list of the layers.
export const LAYER_ORDER = WEB_LAYERS;

const SOURCE_EXTENSIONS = ['.ts', '.tsx', '.mts', '.js', '.jsx', '.mjs'];
const SKIPPED_DIRS = new Set(['node_modules', 'dist', 'public']);

function listSources(dir, out = []) {
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) {
      if (!SKIPPED_DIRS.has(name) && !name.startsWith('.')) listSources(full, out);
    } else if (SOURCE_EXTENSIONS.includes(path.extname(name)) && !name.endsWith('.d.ts')) {
      out.push(full);
    }
  }
  return out;
}

// Comments go first so that an import quoted in a comment is not read as one; string contents
// are kept, since the specifiers live in them.
function stripComments(text) {
  let out = '';
  let i = 0;
  while (i < text.length) {
    const c = text[i];
    const next = text[i + 1];
    if (c === '/' && next === '/') {
      while (i < text.length && text[i] !== '\n') i += 1;
    } else if (c === '/' && next === '*') {
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 2;
    } else if (c === "'" || c === '"' || c === '`') {
      let j = i + 1;
      while (j < text.length && text[j] !== c) {
        if (text[j] === '\\') j += 1;
        else if (c !== '`' && text[j] === '\n') break;
        j += 1;
      }
      out += text.slice(i, j + 1);
      i = j + 1;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

const SPECIFIER_PATTERNS = [
  /\bimport\s+(?:type\s+)?[\w*{}\s,$]*?\s*from\s*['"]([^'"]+)['"]/g,
  /\bexport\s+(?:type\s+)?(?:\*(?:\s+as\s+\w+)?|\{[^}]*\})\s*from\s*['"]([^'"]+)['"]/g,
  /\bimport\s*['"]([^'"]+)['"]/g,
  /\bimport\s*\(\s*['"]([^'"]+)['"]\s*\)/g,
  /\bnew\s+URL\s*\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url\s*\)/g,
];

export function importSpecifiers(text) {
  const code = stripComments(text);
  const found = new Set();
  for (const pattern of SPECIFIER_PATTERNS) {
    for (const match of code.matchAll(pattern)) found.add(match[1]);
  }
  return [...found];
}

function resolveRelative(fromFile, specifier) {
  const bare = specifier.replace(/[?#].*$/, '');
  const base = path.resolve(path.dirname(fromFile), bare);
  const candidates = [base, ...SOURCE_EXTENSIONS.map((ext) => base + ext), ...SOURCE_EXTENSIONS.map((ext) => path.join(base, 'index' + ext))];
  return candidates.find((c) => existsSync(c) && statSync(c).isFile()) ?? null;
}

function layerOf(webDir, file) {
  const rel = path.relative(webDir, file);
  const parts = rel.split(path.sep);
  return parts.length > 1 ? parts[0] : null;
}

// Tarjan's strongly connected components; every component of more than one file is a circle.
export function circlesOf(graph) {
  const index = new Map();
  const low = new Map();
  const onStack = new Set();
  const stack = [];
  const circles = [];
  let counter = 0;
  function visit(node) {
    index.set(node, counter);
    low.set(node, counter);
    counter += 1;
    stack.push(node);
    onStack.add(node);
    for (const next of graph.get(node) ?? []) {
      if (!index.has(next)) {
        visit(next);
        low.set(node, Math.min(low.get(node), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(node, Math.min(low.get(node), index.get(next)));
      }
    }
    if (low.get(node) === index.get(node)) {
      const component = [];
      let member;
      do {
        member = stack.pop();
        onStack.delete(member);
        component.push(member);
      } while (member !== node);
      if (component.length > 1 || (graph.get(node) ?? new Set()).has(node)) circles.push(component.sort());
    }
  }
  for (const node of graph.keys()) if (!index.has(node)) visit(node);
  return circles;
}

export function checkImports(webDir, order = LAYER_ORDER) {
  const root = path.resolve(webDir);
  const rank = new Map(order.map((name, i) => [name, i]));
  const problems = [];
  const edges = [];
  const graph = new Map();
  const rel = (f) => path.relative(root, f).split(path.sep).join('/');
  for (const file of listSources(root)) {
    const targets = new Set();
    graph.set(file, targets);
    const fromLayer = layerOf(root, file);
    if (fromLayer !== null && !rank.has(fromLayer)) {
      problems.push(`${rel(file)}: the folder ${fromLayer}/ has no place in the layer order (${order.join(' → ')})`);
    }
    for (const specifier of importSpecifiers(readFileSync(file, 'utf8'))) {
      if (!specifier.startsWith('./') && !specifier.startsWith('../')) continue;
      const target = resolveRelative(file, specifier);
      if (target === null) {
        problems.push(`${rel(file)}: '${specifier}' names no file`);
        continue;
      }
      if (path.relative(root, target).startsWith('..')) continue;
      if (SOURCE_EXTENSIONS.includes(path.extname(target))) targets.add(target);
      const toLayer = layerOf(root, target);
      edges.push([rel(file), rel(target)]);
      if (toLayer === null) {
        if (fromLayer !== null) problems.push(`${rel(file)}: imports ${rel(target)}, which belongs to no layer`);
      } else if (fromLayer !== null && fromLayer !== toLayer && rank.has(fromLayer) && rank.has(toLayer)) {
        if (rank.get(toLayer) < rank.get(fromLayer)) {
          problems.push(`${rel(file)}: imports ${rel(target)}, but ${toLayer}/ lies above ${fromLayer}/ (${order.join(' → ')})`);
        }
      }
    }
  }
  for (const circle of circlesOf(graph)) {
    problems.push(`these files import each other in a circle: ${circle.map(rel).join(', ')}`);
  }
  return { problems, edges };
}

runWhenMain(import.meta.url, {
  dir: path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web'),
  order: LAYER_ORDER,
  check: checkImports,
  noun: 'import',
});
