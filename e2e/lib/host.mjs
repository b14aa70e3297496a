// Starts quillstack-host as a test's own back end: a fresh data folder and home, the page
// address read from the first line of its output.
import { spawn } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { hostBin } from './paths.mjs';

const START_LIMIT_MS = 10_000;

function withLimit(promise, ms, what) {
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

/**
 * `home` reuses a home of the caller's (as a restart of the program would), which is then left in
 * place. A test's host answers its dialogs from a script (empty unless the test gives one or adds
 * answers with `dialogs`); `person` starts it as a person uses it, asking every dialog in the page.
 */
export async function startHost({ args = [], env = {}, bin = hostBin, home: givenHome, person = false } = {}) {
  const home = givenHome ?? (await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-')));
  if (!person && !args.includes('--dialog-script')) {
    const script = path.join(home, 'no-dialog-answers.json');
    await writeFile(script, '[]');
    args = [...args, '--dialog-script', script];
  }
  const child = spawn(bin, args, {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), ...env },
    stdio: ['pipe', 'pipe', 'pipe'],
  });
  let stderr = '';
  child.stderr.on('data', (d) => (stderr += d));
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

  // Every stdout line after the address answers one control line, in order.
  const lines = readline.createInterface({ input: child.stdout });
  const waiting = [];
  const early = [];
  lines.on('line', (line) => (waiting.length ? waiting.shift()(line) : early.push(line)));
  const nextLine = () => (early.length ? Promise.resolve(early.shift()) : new Promise((r) => waiting.push(r)));

  const first = await withLimit(
    Promise.race([nextLine(), exited.then((e) => Promise.reject(new Error(`host exited ${e.code}: ${stderr}`)))]),
    START_LIMIT_MS,
    'quillstack-host start',
  );
  const match = /^http:\/\/127\.0\.0\.1:(\d+)\/#key=([0-9a-f]{64})$/.exec(first);
  if (!match) throw new Error(`unexpected first line: ${first}`);
  const port = Number(match[1]);

  const control = (line) => {
    child.stdin.write(`${line}\n`);
    return withLimit(nextLine(), START_LIMIT_MS, `control line ${line}`);
  };
  const expectAnswer = async (line, lead) => {
    const answer = await control(line);
    if (!answer.startsWith(lead)) throw new Error(`control line ${line}: ${answer}`);
    return answer;
  };

  return {
    url: first,
    port,
    key: match[2],
    origin: `http://127.0.0.1:${port}`,
    home,
    child,
    stderr: () => stderr,
    /** Sends one control line ("emit EVENT JSON") and resolves with the host's answer. */
    control,
    /** Appends dialog answers, in the `--dialog-script` form, after those still waiting. */
    dialogs: (answers) => expectAnswer(`dialogs ${JSON.stringify(answers)}`, 'dialogs added '),
    /** Sets the window's scale factor, in which drops are reported. */
    scale: (factor) => expectAnswer(`scale ${factor}`, 'scaled '),
    /** Ends the host with SIGTERM and resolves with how it exited. */
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
      const how = await withLimit(exited, START_LIMIT_MS, 'quillstack-host stop');
      if (!givenHome) await rm(home, { recursive: true, force: true });
      return how;
    },
  };
}

/** Runs `quillstack-host ARGS...` (or another build's `bin`) to its end: its exit code and output. */
export async function runHost(args, { env = {}, bin = hostBin } = {}) {
  const home = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-'));
  try {
    const child = spawn(bin, args, {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), ...env },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    const exited = new Promise((r) => child.on('exit', r));
    const code = await withLimit(exited, START_LIMIT_MS, `quillstack-host ${args.join(' ')}`).catch((e) => {
      child.kill('SIGKILL');
      throw e;
    });
    return { code, stdout, stderr };
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}
