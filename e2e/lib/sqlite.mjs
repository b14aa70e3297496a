// Tests' own statements on the program's databases, through the sqlite3 command-line tool. The
// program may be writing at that moment (the index after a save or an import, the chat store after
// a reply); the tool then waits for the lock, as the program's own connections do, instead of
// failing with "database is locked".
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

export const SQLITE_BIN = '/usr/bin/sqlite3';
export const LOCK_WAIT_MS = 10_000;

/** The tool's output of `sql` on `db`, trimmed; `json` asks for its rows as JSON objects. */
export async function sqliteRun(db, sql, { json = false } = {}) {
  const args = [...(json ? ['-json'] : []), '-cmd', `.timeout ${LOCK_WAIT_MS}`, db, sql];
  const { stdout } = await promisify(execFile)(SQLITE_BIN, args);
  return stdout.trim();
}

/** The rows of one query, as objects keyed by column. */
export async function sqliteRows(db, sql) {
  const out = await sqliteRun(db, sql, { json: true });
  return out ? JSON.parse(out) : [];
}
