// What the chat browser tests share: the sign-in and gateway stand-ins (whose ports the test
// build fixes, one account per test), a host with its own home (data folder, keyring, chat
// database) and browser profile per test, signed in on the Chat workspace, and readers of the
// page and of the chat database.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, afterEach, before } from 'node:test';
import { launchBrowser, startupUpdateCheckSettled } from './browser.mjs';
import { ipcScript } from './ipcBundle.mjs';
import { startHost } from './host.mjs';
import { e2eDir, hostBin } from './paths.mjs';
import { byteChunks, sseText, startGatewayStandIn, streamReply } from '../stand-ins/gateway.mjs';

export { byteChunks, sseText, streamReply };
import { startSignInStandIn } from '../stand-ins/signin.mjs';
import { clickVisible } from './visibleClick.mjs';

const OUTPUT = path.join(e2eDir, 'output', 'chat');
export const UI_LIMIT_MS = 10_000;
export const CHAT = '/v1/chat';

let signin;
let gateway;
let accounts = 0;

/** Starts both stand-ins for this process; the pages opened after it use them. */
export async function startChatStandIns({ algorithm } = {}) {
  signin = await startSignInStandIn({ algorithm });
  gateway = await startGatewayStandIn({ verify: (t) => signin.verify(t) });
  await mkdir(OUTPUT, { recursive: true });
  return {
    signin,
    gateway,
    async stop() {
      await gateway?.stop();
      await signin?.stop();
    },
  };
}

/** Starts the stand-ins around the calling test file; `stands.gateway` and `stands.signin` are live. */
export function useChatStandIns(options) {
  const stands = {};
  before(async () => Object.assign(stands, await startChatStandIns(options)));
  after(() => stands.stop?.());
  afterEach(() => gateway.reset());
  return stands;
}

/** Runs one command against the chat database of `home`, as the program would. */
export function invokeIn(home, name, args = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(hostBin, ['--invoke', name, JSON.stringify(args)], {
      env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data') },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => {
      const match = /^(ok|error) (.*)$/s.exec(out.trim());
      if (code !== 0 || !match || match[1] !== 'ok') return reject(new Error(`${name} failed (${code}): ${out}${err}`));
      resolve(JSON.parse(match[2]));
    });
  });
}

export function newAccount() {
  accounts += 1;
  const account = { email: `chat${accounts}-${process.pid}@example.org`, password: `pw ${accounts} secret` };
  signin.addUser(account.email, account.password);
  return account;
}

export const done = (extra = {}) => ({ done: true, ...extra });

/** A whole reply: the content pieces, then `done`, as one byte run cut every `size` bytes. */
export function replyOf(pieces, { size = 7, withDone = true } = {}) {
  const events = pieces.map((content) => ({ content }));
  if (withDone) events.push(done({ usage: { outputTokens: pieces.length } }));
  return streamReply(byteChunks(sseText(events), size));
}

/**
 * A host with its own home (reused when given), a browser page on it, signed in and showing the
 * Chat workspace. `vault` is a folder set as the library before the page loads; `storage` holds
 * further web-storage entries, as an earlier run would have left them. `onPage` runs with the
 * page before it loads (to route its requests).
 */
export async function openChat({ home: givenHome, vault, storage = {}, signIn = true, account = newAccount(), beforePage, onPage } = {}) {
  const home = givenHome ?? (await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-chat-')));
  const host = await startHost({ args: ['--events-from-stdin'], home });
  await beforePage?.(host);
  const disallow = [signin.allowOrigin(host.origin), gateway.allowOrigin(host.origin)];
  const browser = await launchBrowser();
  const stored = vault ? { 'quillstack.saveFolderRoot': vault, ...storage } : storage;
  await browser.context.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, stored);
  const page = await browser.context.newPage();
  const errors = [];
  const consoleText = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('console', (m) => consoleText.push(m.text()));
  await page.setViewportSize({ width: 1280, height: 860 });
  await onPage?.(page);
  const settled = startupUpdateCheckSettled(page);
  await page.goto(host.url, { waitUntil: 'load' });
  await page.locator('header.qv-titlebar').waitFor({ timeout: UI_LIMIT_MS });
  await settled;
  if (signIn) {
    const signOut = page.getByRole('button', { name: 'Sign out of Quillstack account' });
    const signInButton = page.getByRole('button', { name: 'Sign in to use AI chat' });
    await signOut.or(signInButton).first().waitFor({ timeout: UI_LIMIT_MS });
    if (!(await signOut.isVisible())) {
      await clickVisible(page.getByRole('button', { name: 'Sign in to use AI chat' }));
      const dialog = page.getByRole('dialog', { name: 'Settings' });
      await dialog.getByLabel('Email').fill(account.email);
      await dialog.getByLabel('Password').fill(account.password);
      await clickVisible(dialog.getByRole('button', { name: 'Sign in', exact: true }));
      await dialog.getByText(`Signed in as ${account.email}`).waitFor({ timeout: UI_LIMIT_MS });
      await clickVisible(page.getByRole('button', { name: 'Close settings' }));
    }
    await clickVisible(page.getByRole('button', { name: 'Chat workspace — AI assistant' }));
    await page.getByText('Powered by your Quillstack account (API gateway)').waitFor({ timeout: UI_LIMIT_MS });
  }
  let closed = false;
  return {
    home,
    host,
    page,
    account,
    errors,
    consoleText,
    invoke: (name, args) => invokeIn(home, name, args),
    async close({ keepHome = false, kill = false } = {}) {
      if (closed) return undefined;
      closed = true;
      await browser.close();
      for (const d of disallow) d();
      let how;
      if (kill) {
        host.child.kill('SIGKILL');
        how = await new Promise((r) => host.child.once('exit', (code, signal) => r({ code, signal })));
      } else how = await host.stop();
      if (!keepHome && !givenHome) await rm(home, { recursive: true, force: true });
      return how;
    },
  };
}

/** Runs `use` with an open chat page and checks what every test must leave behind. */
export async function withChat(options, use) {
  const chat = await openChat(options);
  try {
    await use(chat);
    assert.deepEqual(chat.errors, [], 'no uncaught errors in the page');
    const logged = `${chat.host.stderr()}\n${chat.consoleText.join('\n')}\n${JSON.stringify(gateway.requests)}`;
    assert.ok(!signin.containsIssuedToken(logged), 'no token in the host output, the page console or the gateway log');
  } finally {
    await chat.close();
  }
}

export const composer = (page) => page.getByRole('textbox', { name: 'Message' });
export const sendButton = (page) => page.getByRole('button', { name: 'Send message' });
export const bubbles = (page) => page.locator('.qv-chat-bubble');
export const errorLine = (page) => page.locator('.qv-chat-error');
export const railEntries = (page) => page.locator('.qv-chat-rail-entry');

export async function send(page, text) {
  await composer(page).fill(text);
  await composer(page).press('Enter');
}

/**
 * Gives chat `sessionId` a thread long enough for the long-thread banner, loads the page again
 * at `size`, and has the next send fail, so that the banner and the error line both show.
 */
export async function showLongThreadAndError(page, sessionId, size, gatewayStandIn) {
  // A command line holds at most 128 KiB per argument, so the long thread is stored
  // through the page's own command door and the page is loaded again.
  await page.evaluate(await ipcScript());
  await page.evaluate(async (id) => {
    const messages = [
      { role: 'user', content: 'U' },
      { role: 'assistant', content: 'x'.repeat(160_000) },
    ];
    await window.__quillstackIpc.invoke('chat_history_replace_messages', { sessionId: id, messages });
  }, sessionId);
  await page.reload({ waitUntil: 'load' });
  await page.setViewportSize(size);
  await page.locator('.qv-chat-long-banner').waitFor({ timeout: 20_000 });
  gatewayStandIn.queue(CHAT, { status: 500, body: { error: { message: 'Upstream down' } } });
  await send(page, 'one more');
  await errorLine(page).waitFor();
}

/**
 * Makes every command of the page (or those named) answer `ms` late, as a busy back end would.
 * Returns a function that takes the delay away again.
 */
export async function delayCommands(page, ms, names = null) {
  const handler = async (route) => {
    let cmd = null;
    try {
      cmd = JSON.parse(route.request().postData() ?? '{}').cmd;
    } catch {
      // Not a command body: passed on as it is.
    }
    if (names === null || names.includes(cmd)) await new Promise((r) => setTimeout(r, ms));
    await route.continue().catch(() => undefined);
  };
  await page.route('**/__ipc/invoke', handler);
  return () => page.unroute('**/__ipc/invoke', handler);
}

export async function threadOf(page) {
  return page.locator('.qv-chat-bubble').evaluateAll((nodes) =>
    nodes.map((n) => ({
      role: n.querySelector('.qv-chat-role').textContent,
      text: n.querySelector('.qv-chat-bubble-body').textContent.trim(),
    })),
  );
}

export async function activeSessionId(page) {
  return page.locator('.qv-chat-rail-entry.is-active').getAttribute('data-session-id');
}

/** The stored rows of a session, read from the chat database through the program. */
export async function storedRows(chat, sessionId) {
  const detail = await chat.invoke('chat_history_get_session', { sessionId });
  return detail.messages.map((m) => [m.role, m.content]);
}

export async function eventually(check, what, limitMs = UI_LIMIT_MS) {
  const until = Date.now() + limitMs;
  let last;
  for (;;) {
    try {
      return await check();
    } catch (e) {
      last = e;
    }
    if (Date.now() > until) throw new Error(`${what}: ${last?.message ?? last}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function screenshot(page, name) {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.screenshot({ path: path.join(OUTPUT, `${name}.png`) });
}

export async function seedSession(home, { title = null, messages = [], settings = {}, draft } = {}) {
  const id = await invokeIn(home, 'chat_history_create_session', {
    input: {
      providerId: 'gateway',
      model: 'general',
      titlePreview: title,
      settings: { mode: 'general', tone: 'default', contextPaths: [], ...settings },
    },
  });
  await invokeIn(home, 'chat_history_register_tab', { sessionId: id, providerId: 'gateway' });
  if (messages.length) await invokeIn(home, 'chat_history_replace_messages', { sessionId: id, messages });
  if (draft !== undefined) await invokeIn(home, 'chat_history_set_composer_draft', { sessionId: id, draft });
  return id;
}

export async function freshHome() {
  return mkdtemp(path.join(os.tmpdir(), 'qs-e2e-chat-home-'));
}

/** Runs `fn` with a fresh home, removed afterwards however `fn` ends. */
export async function withFreshHome(fn) {
  const home = await freshHome();
  try {
    return await fn(home);
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

/**
 * Watches the root's toast in every frame from now on: its tones, the frames in which it lay over
 * the chat's message field or Send while they were on screen (`over`), in which its text was cut
 * (`cut`), and the texts on screen it lay over (`overText`, found by asking the page for the
 * character under points of the toast's box); `window.__toastWatch` holds them.
 */
export async function watchToast(page) {
  await page.evaluate(() => {
    const watch = { frames: 0, tones: [], over: [], cut: [], overText: [] };
    // The text of the character drawn under (x, y), if any: the caret's character whose box
    // holds the point.
    const charAt = (x, y) => {
      const caret = document.caretRangeFromPoint(x, y);
      const node = caret?.startContainer;
      if (!node || node.nodeType !== Node.TEXT_NODE) return null;
      const range = document.createRange();
      for (const at of [caret.startOffset - 1, caret.startOffset]) {
        if (at < 0 || at >= node.length || !node.data[at].trim()) continue;
        range.setStart(node, at);
        range.setEnd(node, at + 1);
        const r = range.getBoundingClientRect();
        if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) return node.data.trim().slice(0, 60);
      }
      return null;
    };
    window.__toastWatch = watch;
    const boxOf = (el) => (el ? el.getBoundingClientRect() : null);
    const meet = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const look = () => {
      const toast = document.querySelector('.app-toast');
      if (toast && getComputedStyle(toast).visibility !== 'hidden') {
        watch.frames += 1;
        const tone = toast.getAttribute('data-tone');
        if (!watch.tones.includes(tone)) watch.tones.push(tone);
        const t = boxOf(toast);
        const text = toast.querySelector('.app-toast-text');
        if (text.scrollWidth > text.clientWidth + 1 || toast.scrollHeight > toast.clientHeight + 1) watch.cut.push(`frame ${watch.frames}`);
        for (let y = t.top + 1; y < t.bottom; y += 5) {
          for (let x = t.left + 1; x < t.right; x += 5) {
            const under = charAt(x, y);
            if (under && !watch.overText.includes(under)) watch.overText.push(under);
          }
        }
        for (const [what, el] of [
          ['composer', document.querySelector('textarea[aria-label="Message"]')],
          ['Send', document.querySelector('button[aria-label="Send message"]')],
        ]) {
          const b = boxOf(el);
          if (b && b.width > 0 && b.height > 0 && meet(t, b)) watch.over.push(`${what} at frame ${watch.frames}`);
        }
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  });
}
