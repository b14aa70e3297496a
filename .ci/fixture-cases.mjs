// Runs the table of a layer checker's fixture test: each case's files are written to a fresh
// folder by `tree`, and the problems the checker finds in it (below `under`) must match the
// case's patterns one for one, in order.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';

export function testCases(cases, { tree, check, order, under = '' }) {
  for (const c of cases) {
    test(c.name, () => {
      const dir = tree(c.files);
      try {
        const { problems } = check(path.join(dir, under), order);
        assert.equal(problems.length, c.problems.length, problems.join('\n'));
        c.problems.forEach((pattern, i) => assert.match(problems[i], pattern));
      } finally {
        rmSync(dir, { recursive: true, force: true });
      }
    });
  }
}
