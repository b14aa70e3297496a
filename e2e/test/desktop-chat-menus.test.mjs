// A chat chip menu in the WebKitGTK window at its default size: the options are drawn above
// everything where a person sees them, and the menu is worked with real key presses. Signs in
// through the sign-in stand-in as a person would, then opens the Chat workspace. Runs the e2e
// build's desktop page under a private Xvfb server with a window manager.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP_PAGE_ORIGIN, runInDesktopPage } from '../lib/desktopPage.mjs';
import { startSignInStandIn } from '../stand-ins/signin.mjs';

let scratch;
let signin;

before(async () => {
  scratch = await mkdtemp(path.join(os.tmpdir(), 'qs-desktop-chat-'));
  signin = await startSignInStandIn();
  signin.allowOrigin(DESKTOP_PAGE_ORIGIN);
});

after(async () => {
  await signin?.stop();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

// Runs in the page: finds by role name, checks what a person could click, presses real keys.
const pageHelpers = `
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (find, what, ms = 30000) => {
    const end = Date.now() + ms;
    for (;;) {
      const found = find();
      if (found) return found;
      if (Date.now() > end) throw new Error('not found: ' + what);
      await sleep(50);
    }
  };
  const named = (name, root = document) =>
    [...root.querySelectorAll('button, [role="option"]')].find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === name);
  const startsWith = (prefix) => [...document.querySelectorAll('.qv-chat-chips button')].find((b) => b.textContent.trim().startsWith(prefix));
  const topmostAtCentre = (el) => {
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const inWindow = r.width > 0 && r.height > 0 && x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
    const hit = inWindow ? document.elementFromPoint(x, y) : null;
    return inWindow && !!hit && (hit === el || el.contains(hit));
  };
  const click = (el, what) => {
    if (!topmostAtCentre(el)) throw new Error('not clickable by a person: ' + what);
    el.click();
  };
  const keys = async (chord) => {
    window.postMessage({ quillstackScriptKeys: chord }, '*');
    await sleep(400);
  };
  const setField = (el, value) => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  };
`;

test('in the desktop window a chip menu is drawn where it can be clicked and works from the keyboard', async () => {
  const account = { email: 'desktop-chat@example.org', password: 'desktop secret' };
  signin.addUser(account.email, account.password);
  const result = await runInDesktopPage(
    scratch,
    `${pageHelpers}
    click(await until(() => named('Sign in to use AI chat'), 'the sign-in button'), 'the sign-in button');
    const dialog = await until(() => document.querySelector('[role="dialog"]'), 'Settings');
    setField(await until(() => dialog.querySelector('input[type="email"]'), 'the email field'), ${JSON.stringify(account.email)});
    setField(dialog.querySelector('input[type="password"]'), ${JSON.stringify(account.password)});
    click(named('Sign in', dialog), 'Sign in');
    await until(() => dialog.textContent.includes('Signed in as'), 'signed in');
    click(named('Close settings'), 'Close settings');
    click(await until(() => named('Chat workspace — AI assistant'), 'the Chat switch'), 'the Chat switch');
    const mode = await until(() => startsWith('Fast (everyday)'), 'the mode chip');
    click(mode, 'the mode chip');
    const menu = await until(() => document.querySelector('[role="listbox"]'), 'the mode menu');
    const options = [...menu.querySelectorAll('[role="option"]')].map((o) => ({ text: o.textContent.trim(), clickable: topmostAtCentre(o) }));
    click(named('Research (deeper)', menu), 'Research (deeper)');
    await until(() => startsWith('Research (deeper)'), 'the mode picked by a click');
    const tone = startsWith('Default (provider-native)');
    tone.focus();
    await keys('Down');
    await until(() => document.querySelector('[role="listbox"]'), 'the tone menu from the keyboard');
    await keys('End');
    const atEnd = document.activeElement?.textContent.trim();
    await keys('Return');
    await until(() => startsWith('Creative'), 'the tone picked from the keyboard');
    const focusBack = document.activeElement?.textContent.trim();
    return { options, atEnd, focusBack, size: [innerWidth, innerHeight] };
    `,
    { windowManager: true },
  );
  assert.deepEqual(result.options, [
    { text: 'Fast (everyday)', clickable: true },
    { text: 'Research (deeper)', clickable: true },
  ]);
  assert.equal(result.atEnd, 'Creative');
  assert.match(result.focusBack, /^Creative/);
});
