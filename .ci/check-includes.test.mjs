// The include rule on small source trees made here: each case writes a few files and expects the
// rule's findings, so a checker that lets a wrong include through fails.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { checkIncludes, includeNames } from './check-includes.mjs';
import { testCases } from './fixture-cases.mjs';

const ORDER = [['host/a', 'host/b'], 'host', 'feature', 'ground'];
const script = path.join(path.dirname(fileURLToPath(import.meta.url)), 'check-includes.mjs');

// Files under src/ of a fresh folder; a name starting with '../' lands beside src/.
function tree(files) {
  const dir = mkdtempSync(path.join(tmpdir(), 'includes-'));
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(dir, 'src', name);
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, text);
  }
  return dir;
}

const cases = [
  {
    name: 'includes of the own layer and those below pass, by either spelling of the path',
    files: {
      'host/a/main.cpp': '#include "host/a/window.h"\n#include "host/shell.h"\n#include "feature/notes/n.h"\n#include "ground/g.h"\n',
      'host/a/window.h': '#pragma once\n#include "../shell.h"\n',
      'host/shell.h': '#pragma once\n#include "feature/notes/n.h"\n',
      'feature/notes/n.h': '#pragma once\n#include "paths.h"\n#include "feature/index/i.h"\n',
      'feature/notes/paths.h': '#pragma once\n#include "ground/g.h"\n',
      'feature/index/i.h': '#pragma once\n#include "ground/g.h"\n',
      'ground/g.h': '#pragma once\n#include <vector>\n#include "build_settings.h"\n#include "config/app.h"\n',
      '../config/app.h': '#pragma once\n#include "feature/notes/n.h"\n',
    },
    problems: [],
  },
  {
    name: 'an include of a layer above fails',
    files: { 'ground/g.cpp': '#include "feature/notes/n.h"\n', 'feature/notes/n.h': '' },
    problems: [/^ground\/g\.cpp: includes feature\/notes\/n\.h, but feature\/ lies above ground\//],
  },
  {
    name: 'a relative include that climbs into a layer above fails',
    files: { 'feature/notes/n.cpp': '#  include   "../../host/a/window.h"\n', 'host/a/window.h': '' },
    problems: [/^feature\/notes\/n\.cpp: includes host\/a\/window\.h, but host\/a\/ lies above feature\//],
  },
  {
    name: 'the shell of the hosts may not include a host',
    files: { 'host/start.cpp': '#include "host/b/browser.h"\n', 'host/b/browser.h': '' },
    problems: [/^host\/start\.cpp: includes host\/b\/browser\.h, but host\/b\/ lies above host\//],
  },
  {
    name: 'one host may not include the other',
    files: { 'host/a/main.cpp': '#include "host/b/browser.h"\n', 'host/b/browser.h': '' },
    problems: [/^host\/a\/main\.cpp: includes host\/b\/browser\.h, but host\/b\/ is a peer of host\/a\/, not below it/],
  },
  {
    name: 'two folders of one layer including each other fail, each direction named',
    files: {
      'feature/notes/write.cpp': '#include "feature/index/index_step.h"\n',
      'feature/index/index_step.h': '#pragma once\n',
      'feature/index/index_step.cpp': '#include "feature/notes/paths.h"\n',
      'feature/notes/paths.h': '#pragma once\n',
    },
    problems: [
      /^these folders include each other in a circle: feature\/index, feature\/notes \(feature\/index\/index_step\.cpp → feature\/notes\/paths\.h; feature\/notes\/write\.cpp → feature\/index\/index_step\.h\)$/,
    ],
  },
  {
    name: 'a circle through three folders fails',
    files: {
      'feature/a/a.cpp': '#include "feature/b/b.h"\n',
      'feature/b/b.h': '#include "feature/c/c.h"\n',
      'feature/c/c.h': '#include "feature/a/a.h"\n',
      'feature/a/a.h': '',
    },
    problems: [/^these folders include each other in a circle: feature\/a, feature\/b, feature\/c /],
  },
  {
    name: 'two folders of one feature including each other fail, at any depth',
    files: {
      'feature/notes/pdf/read.cpp': '#include "feature/notes/imports/import.h"\n',
      'feature/notes/imports/import.h': '#pragma once\n',
      'feature/notes/imports/import.cpp': '#include "../pdf/read.h"\n',
      'feature/notes/pdf/read.h': '#pragma once\n',
      'feature/notes/pdf/deep/parse.cpp': '#include "feature/notes/pdf/flat/text.h"\n',
      'feature/notes/pdf/flat/text.h': '#pragma once\n',
      'feature/notes/pdf/flat/text.cpp': '#include "feature/notes/pdf/deep/parse.h"\n',
      'feature/notes/pdf/deep/parse.h': '#pragma once\n',
    },
    problems: [
      /^these folders include each other in a circle: feature\/notes\/imports, feature\/notes\/pdf \(feature\/notes\/imports\/import\.cpp → feature\/notes\/pdf\/read\.h; feature\/notes\/pdf\/read\.cpp → feature\/notes\/imports\/import\.h\)$/,
      /^these folders include each other in a circle: feature\/notes\/pdf\/deep, feature\/notes\/pdf\/flat /,
    ],
  },
  {
    name: "a feature's own files and its folders may include each other, and folders one way",
    files: {
      'feature/notes/register.cpp': '#include "feature/notes/pdf/read.h"\n#include "feature/notes/imports/import.h"\n',
      'feature/notes/pdf/read.h': '#pragma once\n#include "feature/notes/saved.h"\n',
      'feature/notes/imports/import.h': '#pragma once\n#include "feature/notes/pdf/read.h"\n',
      'feature/notes/saved.h': '#pragma once\n',
    },
    problems: [],
  },
  {
    name: 'headers including each other fail as a circle of files',
    files: { 'ground/x.h': '#include "y.h"\n', 'ground/y.h': '#include "x.h"\n' },
    problems: [/^these files include each other in a circle: ground\/x\.h, ground\/y\.h$/],
  },
  {
    name: 'product code may not include test code',
    files: {
      'feature/notes/n.cpp': '#include "testing/temp_dir.h"\n#include "feature/notes/test_support/rows.h"\n#include "host/a/tests/probe.h"\n',
      'testing/temp_dir.h': '',
      'feature/notes/test_support/rows.h': '',
      'host/a/tests/probe.h': '',
    },
    problems: [
      /^feature\/notes\/n\.cpp: includes testing\/temp_dir\.h, which is test code$/,
      /^feature\/notes\/n\.cpp: includes feature\/notes\/test_support\/rows\.h, which is test code$/,
      /^feature\/notes\/n\.cpp: includes host\/a\/tests\/probe\.h, which is test code$/,
    ],
  },
  {
    name: 'test code may include any layer and other test code',
    files: {
      'ground/g_test.cpp': '#include "testing/harness.h"\n#include "host/a/window.h"\n',
      'testing/harness.h': '#include "host/shell.h"\n',
      'host/a/tests/page_check.cpp': '#include "host/b/browser.h"\n',
      'feature/index/test_support/rows.cpp': '#include "feature/notes/n.h"\n',
      'feature/notes/n_test.cpp': '#include "feature/index/i.h"\n',
      'feature/notes/n.h': '',
      'feature/index/i.h': '#include "feature/notes/n.h"\n',
      'host/a/window.h': '',
      'host/shell.h': '',
      'host/b/browser.h': '',
    },
    problems: [],
  },
  {
    name: 'includes in comments and literals are not read',
    files: {
      'ground/g.cpp': [
        '// #include "feature/notes/n.h"',
        '/* #include "feature/notes/n.h"',
        '#include "feature/notes/n.h" */',
        'const char* glob = "src/*.cpp";',
        'const char* script = R"js(',
        '#include "feature/notes/n.h"',
        ')js";',
        "int n = 1'000;",
        '#include "g.h"',
      ].join('\n'),
      'ground/g.h': '',
      'feature/notes/n.h': '',
    },
    problems: [],
  },
  {
    name: 'a folder outside the order fails',
    files: { 'stray/x.cpp': '#include "ground/g.h"\n', 'ground/g.h': '' },
    problems: [/^stray\/x\.cpp: the folder stray\/ has no place in the layer order \(host\/a \| host\/b → host → feature → ground\)$/],
  },
];

testCases(cases, { tree, check: checkIncludes, order: ORDER, under: 'src' });

test('include names are read from directives only', () => {
  const text = [
    '#include "a.h"',
    '  #  include "b/c.h"  // why',
    '#include <vector>',
    'auto s = "#include \\"d.h\\"";',
    '/* a block',
    '#include "e.h" */ int x;',
    'int y; #include "f.h"',
    '#include "g.h"',
  ].join('\n');
  assert.deepEqual(includeNames(text), ['a.h', 'b/c.h', 'g.h']);
});

test('the command exits non-zero on a problem and zero on a clean tree', () => {
  const bad = tree({ 'ground/g.cpp': '#include "host/shell.h"\n', 'host/shell.h': '' });
  const good = tree({ 'host/shell.cpp': '#include "ground/g.h"\n', 'ground/g.h': '' });
  const order = 'host/a|host/b,host,feature,ground';
  try {
    assert.throws(() => execFileSync(process.execPath, [script, path.join(bad, 'src'), '--order', order], { stdio: 'pipe' }));
    const out = execFileSync(process.execPath, [script, path.join(good, 'src'), '--order', order], { encoding: 'utf8' });
    assert.match(out, /no circle, nothing against host\/a \| host\/b → host → feature → ground/);
  } finally {
    rmSync(bad, { recursive: true, force: true });
    rmSync(good, { recursive: true, force: true });
  }
});
