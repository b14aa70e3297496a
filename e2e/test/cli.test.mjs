// The host as a command-line program: one command run through the channel, its start and end.
import assert from 'node:assert/strict';
import { writeFile, mkdtemp, rm } from 'node:fs/promises';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { runHost, startHost } from '../lib/host.mjs';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

describe('--invoke', () => {
  test('prints the answer as the page would get it, with the exit code of its status', async () => {
    const cases = [
      [['--invoke', 'nope'], 1, 'error "Command nope not found"'],
      [['--invoke', 'List_vault_entries', '{}'], 1, 'error "Command List_vault_entries not found"'],
      [
        ['--invoke', 'list_vault_entries', '{}'],
        1,
        'error "invalid args `vaultRoot` for command `list_vault_entries`: command list_vault_entries missing required key vaultRoot"',
      ],
      [
        ['--invoke', 'set_vault_markdown_searchable', '{"vaultRoot":"/v","relativePath":"a.md","searchable":1}'],
        1,
        'error "invalid args `searchable` for command `set_vault_markdown_searchable`: invalid type: integer `1`, expected a boolean"',
      ],
      // An asynchronous command answers from its task, through the same route.
      [
        ['--invoke', 'extract_pdf_plain_text_from_path', '{}'],
        1,
        'error "invalid args `absolutePath` for command `extract_pdf_plain_text_from_path`: command extract_pdf_plain_text_from_path missing required key absolutePath"',
      ],
    ];
    for (const [args, code, line] of cases) {
      const run = await runHost(args);
      assert.equal(run.stdout, `${line}\n`, args.join(' '));
      assert.equal(run.code, code, args.join(' '));
    }
  });

  test('refuses arguments it cannot read, with exit code 2 and the reason', async () => {
    for (const args of [['--invoke', 'nope', '{x'], ['--invoke'], ['--port', 'many'], ['--what']]) {
      const run = await runHost(args);
      assert.equal(run.code, 2, args.join(' '));
      assert.equal(run.stdout, '', args.join(' '));
      assert.match(run.stderr, /^quillstack-host: .+\n/, args.join(' '));
    }
    const dir = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-script-'));
    try {
      await writeFile(path.join(dir, 'bad.json'), '{"not":"a list"}');
      const run = await runHost(['--dialog-script', path.join(dir, 'bad.json'), '--invoke', 'nope']);
      assert.equal(run.code, 2);
      assert.match(run.stderr, /the dialog script must be a JSON array/);
    } finally {
      await rm(dir, { recursive: true, force: true });
    }
  });
});

describe('serving', () => {
  test('--port chooses the port, and both stop signals end the host with exit code 0', async () => {
    for (const signal of ['SIGTERM', 'SIGINT']) {
      const port = await freePort();
      const host = await startHost({ args: ['--port', String(port)] });
      assert.equal(host.port, port);
      host.child.kill(signal);
      assert.deepEqual(await host.stop(), { code: 0, signal: null }, signal);
    }
  });

  test('a port already taken fails the start with exit code 101', async () => {
    const host = await startHost();
    try {
      const run = await runHost(['--port', String(host.port)]);
      assert.equal(run.code, 101);
      assert.equal(run.stdout, '');
      assert.match(run.stderr, new RegExp(`cannot listen on 127\\.0\\.0\\.1:${host.port}`));
    } finally {
      await host.stop();
    }
  });

  test('each run has a key of its own', async () => {
    const a = await startHost();
    const b = await startHost();
    try {
      assert.notEqual(a.key, b.key);
      assert.notEqual(a.port, b.port);
    } finally {
      await a.stop();
      await b.stop();
    }
  });
});
