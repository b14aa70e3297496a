// The tests' own database statements wait for a writer's lock instead of failing, as the
// program's connections do: on a loaded machine the program is often still writing the index or
// the chat store when a test reads it.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import readline from 'node:readline';
import path from 'node:path';
import { describe, test } from 'node:test';
import { promisify } from 'node:util';
import { SQLITE_BIN, sqliteRows, sqliteRun } from '../lib/sqlite.mjs';
import { useScratch } from '../lib/scratch.mjs';

const scratch = useScratch('qs-e2e-sqlite-');
const HOLD_MS = 1_500;

/** A second sqlite3 process that has taken the write lock and added a row it has not committed yet. */
async function holdWriteLock(db) {
  const writer = spawn(SQLITE_BIN, [db], { stdio: ['pipe', 'pipe', 'pipe'] });
  const lines = readline.createInterface({ input: writer.stdout });
  const held = new Promise((resolve) => lines.once('line', resolve));
  writer.stdin.write("BEGIN EXCLUSIVE;\nINSERT INTO t VALUES ('written under the lock');\nSELECT 'held';\n");
  assert.equal(await held, 'held');
  const exited = new Promise((resolve) => writer.on('exit', resolve));
  return {
    async commit() {
      writer.stdin.end('COMMIT;\n');
      assert.equal(await exited, 0);
    },
  };
}

const CASES = [
  { what: 'a read', run: (db) => sqliteRows(db, 'SELECT v FROM t ORDER BY rowid'), answer: [{ v: 'before' }, { v: 'written under the lock' }] },
  { what: 'a write', run: (db) => sqliteRun(db, "UPDATE t SET v = 'after' WHERE v = 'before'; SELECT changes();"), answer: '1' },
];

describe('direct database statements of the tests', () => {
  for (const { what, run, answer } of CASES) {
    test(`${what} while another process holds the write lock waits for its commit`, async () => {
      const db = path.join(scratch.dir, `${what.replace(/ /g, '-')}.sqlite`);
      await sqliteRun(db, "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('before');");
      const writer = await holdWriteLock(db);

      // Without a wait the tool gives up at once: this is the failure the helpers guard against.
      await assert.rejects(promisify(execFile)(SQLITE_BIN, [db, 'SELECT count(*) FROM t']), /database is locked/);

      const started = Date.now();
      const result = run(db);
      setTimeout(() => void writer.commit(), HOLD_MS);
      assert.deepEqual(await result, answer);
      assert.ok(Date.now() - started >= HOLD_MS - 100, 'the statement waited for the commit');
    });
  }
});
