// Small vaults made by a test, and what the vault index holds for them.
import assert from 'node:assert/strict';
import { mkdir, mkdtemp, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { sqliteRows } from './sqlite.mjs';

/** A new vault folder below `parent` holding `notes` ({relative path: text}). */
export async function makeVault(parent, notes) {
  const root = await mkdtemp(path.join(parent, 'vault-'));
  for (const [name, text] of Object.entries(notes)) {
    await mkdir(path.dirname(path.join(root, name)), { recursive: true });
    await writeFile(path.join(root, name), text);
  }
  return root;
}

/** {vault-relative path: stored embedding or null} from the vault's index database. */
export async function storedEmbeddings(vaultRoot) {
  const rows = await indexRows(vaultRoot, 'SELECT absolute_path AS path, embedding FROM documents ORDER BY absolute_path');
  return Object.fromEntries(rows.map((r) => [path.relative(vaultRoot, r.path), r.embedding && JSON.parse(r.embedding)]));
}

/** The rows of one query on the vault's index database, as objects keyed by column. */
export async function indexRows(vaultRoot, sql) {
  return sqliteRows(path.join(vaultRoot, '.corvan', 'index.sqlite'), sql);
}

export function assertCloseVector(actual, expected, what, tolerance = 1e-6) {
  assert.equal(actual?.length, expected.length, `${what}: length`);
  for (let i = 0; i < expected.length; i++) {
    assert.ok(Math.abs(actual[i] - expected[i]) <= tolerance, `${what}[${i}]: ${actual[i]} is not ${expected[i]}`);
  }
}
