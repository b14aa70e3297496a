// The import rule on small trees made here: each case writes a few modules and expects the
// rule's findings, so a checker that misses a circle or an upward import fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { checkImports, importSpecifiers } from './check-imports.mjs';
import { testCases } from './fixture-cases.mjs';

const ORDER = ['top', 'middle', 'ground'];
const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'check-imports.mjs');

function tree(files) {
  const dir = mkdtempSync(path.join(tmpdir(), 'imports-'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

const cases = [
  {
    name: 'downward imports of every form pass',
    files: {
      'top/a.tsx': "import { b } from '../middle/b';\nexport * from '../ground/c';\nconst lazy = () => import('../middle/b');\n",
      'middle/b.ts': "import type { C } from '../ground/c.ts';\nimport '../ground/style.css';\nexport const b = 1;\n",
      'ground/c.ts': "export type C = number;\nexport const w = new URL('./w.ts', import.meta.url);\n",
      'ground/w.ts': 'export {};\n',
      'ground/style.css': 'a {}\n',
      'build.config.ts': "import { b } from './middle/b';\n",
    },
    problems: [],
  },
  {
    name: 'an upward static import fails',
    files: { 'ground/c.ts': "import { b } from '../middle/b';\n", 'middle/b.ts': 'export const b = 1;\n' },
    problems: [/^ground\/c\.ts: imports middle\/b\.ts, but middle\/ lies above ground\//],
  },
  {
    name: 'an upward dynamic import fails',
    files: { 'middle/b.ts': "export const t = () => import('../top/a');\n", 'top/a.ts': 'export {};\n' },
    problems: [/^middle\/b\.ts: imports top\/a\.ts, but top\/ lies above middle\//],
  },
  {
    name: 'an upward type re-export fails',
    files: { 'middle/b.ts': "export type { A } from '../top/a';\n", 'top/a.ts': 'export type A = 1;\n' },
    problems: [/^middle\/b\.ts: imports top\/a\.ts/],
  },
  {
    name: 'a circle inside one layer fails, with every file in it named',
    files: {
      'middle/a.ts': "import { b } from './b';\nexport const a = 1;\n",
      'middle/b.ts': "import { c } from './c';\nexport const b = 1;\n",
      'middle/c.ts': "import type { A } from './a';\nexport const c = 1;\n",
      'middle/d.ts': "import { a } from './a';\n",
    },
    problems: [/^these files import each other in a circle: middle\/a\.ts, middle\/b\.ts, middle\/c\.ts$/],
  },
  {
    name: 'a module importing itself is a circle',
    files: { 'middle/a.ts': "import './a';\n" },
    problems: [/circle: middle\/a\.ts$/],
  },
  {
    name: 'an import in a comment is not read',
    files: { 'ground/c.ts': "// import { b } from '../middle/b';\n/* import('../top/a') */\nexport {};\n", 'middle/b.ts': '', 'top/a.ts': '' },
    problems: [],
  },
  {
    name: 'a folder outside the order and an import naming no file fail',
    files: { 'stray/x.ts': "import { y } from '../ground/missing';\n" },
    problems: [/^stray\/x\.ts: the folder stray\/ has no place in the layer order/, /^stray\/x\.ts: '\.\.\/ground\/missing' names no file$/],
  },
  {
    name: 'a layer may not lean on the build settings beside the layers',
    files: { 'middle/b.ts': "import { x } from '../build.config';\n", 'build.config.ts': 'export const x = 1;\n' },
    problems: [/^middle\/b\.ts: imports build\.config\.ts, which belongs to no layer$/],
  },
];

testCases(cases, { tree, check: checkImports, order: ORDER });

test('specifiers are read from every import form', () => {
  const text = [
    "import a from './a';",
    "import { b, type B } from './b';",
    "import type { C } from './c';",
    "import './d.css';",
    "export { e } from './e';",
    "export * as f from './f';",
    "const g = await import('./g');",
    "const h = new URL('./h.ts', import.meta.url);",
  ].join('\n');
  assert.deepEqual(importSpecifiers(text).sort(), ['./a', './b', './c', './d.css', './e', './f', './g', './h.ts'].sort());
});

test('the command exits non-zero on a problem and zero on a clean tree', () => {
  const bad = tree({ 'ground/c.ts': "import '../top/a';\n", 'top/a.ts': '' });
  const good = tree({ 'top/a.ts': "import '../ground/c';\n", 'ground/c.ts': '' });
  try {
    assert.throws(() => execFileSync(process.execPath, [script, bad, '--order', ORDER.join(',')], { stdio: 'pipe' }));
    const out = execFileSync(process.execPath, [script, good, '--order', ORDER.join(',')], { encoding: 'utf8' });
    assert.match(out, /no circle/);
  } finally {
    rmSync(bad, { recursive: true, force: true });
    rmSync(good, { recursive: true, force: true });
  }
});
