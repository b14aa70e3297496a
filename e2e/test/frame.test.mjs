// The front end's frame as a user meets it through the loopback host: themes, the workspace
// switch, sign-in against the stand-in service, the quit question and the user guide. Every
// test has its own host (data folder, keyring files) and browser profile; only the sign-in
// stand-in, whose port the test build fixes, is shared, with one account per test.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { accountAlert, settingsDialog, titleBar, UI_LIMIT_MS, useFrameSuite } from '../lib/frame.mjs';

const suite = useFrameSuite('frame');
const { withFrame, newAccount, reload, screenshot, signInThroughSettings } = suite;

async function themeOf(page) {
  return page.evaluate(() => {
    const root = getComputedStyle(document.documentElement);
    return {
      dataTheme: document.documentElement.dataset.theme ?? null,
      stored: localStorage.getItem('quillstack.theme'),
      bg: root.getPropertyValue('--qv-bg').trim(),
      text: root.getPropertyValue('--qv-text').trim(),
      bodyBackground: getComputedStyle(document.body).backgroundColor,
      shellClass: document.querySelector('.app-shell').className,
    };
  });
}

describe('theme', () => {
  test('the frame renders in both themes, and the toggled theme outlives a reload and the system preference', async () => {
    await withFrame({ colorScheme: 'dark' }, async ({ page }) => {
      const toggle = (label) => page.getByRole('button', { name: label });
      await toggle('Switch to light theme').waitFor();
      const dark = await themeOf(page);
      assert.equal(dark.dataTheme, 'dark');
      assert.equal(dark.stored, 'dark', 'the first start stores the theme the system preference gave');
      assert.match(dark.shellClass, /\btheme-dark\b/);
      await screenshot(page, 'frame-dark');

      await toggle('Switch to light theme').click();
      await toggle('Switch to dark theme').waitFor();
      const light = await themeOf(page);
      assert.deepEqual([light.dataTheme, light.stored], ['light', 'light']);
      assert.match(light.shellClass, /\btheme-light\b/);
      assert.notEqual(light.bg, dark.bg);
      assert.notEqual(light.text, dark.text);
      assert.notEqual(light.bodyBackground, dark.bodyBackground);
      await screenshot(page, 'frame-light');
      await page.getByRole('button', { name: 'Open settings' }).click();
      await settingsDialog(page).getByRole('button', { name: 'Sign in', exact: true }).waitFor();
      await screenshot(page, 'settings-light');
      await page.getByRole('button', { name: 'Close settings' }).click();
      await settingsDialog(page).waitFor({ state: 'detached' });

      // The system still prefers dark; the stored choice wins.
      await reload(page);
      await toggle('Switch to dark theme').waitFor();
      assert.deepEqual(await themeOf(page), light);
    });
  });
});

describe('workspace switch', () => {
  test('Chat asks for sign-in while nobody is signed in, and nothing but Files is stored', async () => {
    await withFrame({}, async ({ page }) => {
      const chat = page.getByRole('button', { name: 'Chat workspace — sign in required' });
      await chat.click();
      await settingsDialog(page).getByRole('button', { name: 'Sign in', exact: true }).waitFor();
      assert.equal(await page.getByRole('button', { name: /^Files workspace/ }).getAttribute('aria-pressed'), 'true');
      assert.equal(await chat.getAttribute('aria-pressed'), 'false');
      assert.notEqual(await page.evaluate(() => localStorage.getItem('quillstack.workspaceMode')), 'chat');
    });
  });

  test('a signed-in user switches to Chat, which a reload restores; signing out returns to Files', async () => {
    await withFrame({}, async ({ page }) => {
      const account = newAccount();
      await signInThroughSettings(page, account);
      await settingsDialog(page).getByText(/^Signed in as/).waitFor();
      await page.getByRole('button', { name: 'Close settings' }).click();

      const files = page.getByRole('button', { name: /^Files workspace/ });
      const chat = page.getByRole('button', { name: 'Chat workspace — AI assistant' });
      await chat.click();
      await page.waitForFunction(() => localStorage.getItem('quillstack.workspaceMode') === 'chat');
      assert.equal(await chat.getAttribute('aria-pressed'), 'true');
      assert.equal(await files.getAttribute('aria-pressed'), 'false');

      await reload(page);
      // Files first, then Chat once the sign-in state has loaded.
      await page.locator('button[aria-label="Chat workspace — AI assistant"][aria-pressed="true"]').waitFor({ timeout: UI_LIMIT_MS });
      await screenshot(page, 'frame-chat-signed-in');

      await page.getByRole('button', { name: 'Sign out of Quillstack account' }).click();
      await page.getByText('Signed out. Your files are still available.').waitFor();
      assert.equal(suite.signin.activeSessions(account.email), 0, 'the session was ended at the service');
      assert.equal(await files.getAttribute('aria-pressed'), 'true');
      assert.equal(await page.evaluate(() => localStorage.getItem('quillstack.workspaceMode')), 'vault');
      await page.getByRole('button', { name: 'Sign in to use AI chat' }).waitFor();
    });
  });
});

describe('sign-in', () => {
  test('signing in against the service survives a reload without asking again, and keeps no token in web storage', async () => {
    await withFrame({}, async ({ page }) => {
      const account = newAccount();
      const grants = () => suite.signin.requests.filter((r) => r.method === 'POST' && r.path === '/auth/v1/token').map((r) => [r.grantType, r.status]);
      const before = grants().length;
      // Surrounding spaces of the e-mail are trimmed before it is sent.
      await signInThroughSettings(page, { ...account, email: `  ${account.email} ` });
      await page.getByText('Signed in.', { exact: true }).waitFor();
      const dialog = settingsDialog(page);
      await dialog.getByText(`Signed in as ${account.email}`).waitFor();
      await screenshot(page, 'settings-signed-in');
      assert.deepEqual(grants().slice(before), [['password', 200]]);
      assert.equal(suite.signin.activeSessions(account.email), 1);

      const stored = await page.evaluate(() => JSON.stringify({ ...localStorage, ...sessionStorage }));
      assert.ok(!suite.signin.containsIssuedToken(stored), 'the session record is kept in the keyring, not in web storage');

      await reload(page);
      await page.getByRole('button', { name: 'Sign out of Quillstack account' }).waitFor({ timeout: UI_LIMIT_MS });
      await page.getByRole('button', { name: 'Open settings' }).click();
      await settingsDialog(page).getByText(`Signed in as ${account.email}`).waitFor();
      assert.equal(grants().slice(before).filter(([grant]) => grant === 'password').length, 1, 'no second password sign-in');
    });
  });

  test('the session outlives a restart of the program, kept in the keyring of its data folder', async () => {
    const home = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-frame-home-'));
    try {
      const account = newAccount();
      await withFrame({ home }, async ({ page }) => {
        await signInThroughSettings(page, account);
        await settingsDialog(page).getByText(`Signed in as ${account.email}`).waitFor();
      });
      // The next start has a fresh browser profile as well, so nothing comes from web storage.
      await withFrame({ home }, async ({ page }) => {
        await page.getByRole('button', { name: 'Sign out of Quillstack account' }).waitFor({ timeout: UI_LIMIT_MS });
        await page.getByRole('button', { name: 'Open settings' }).click();
        await settingsDialog(page).getByText(`Signed in as ${account.email}`).waitFor();
      });
      assert.equal(suite.signin.activeSessions(account.email), 1);
    } finally {
      await rm(home, { recursive: true, force: true });
    }
  });

  test('a session whose access token is about to expire is refreshed at reload', async () => {
    suite.signin.setAccessTokenSeconds(45);
    try {
      await withFrame({}, async ({ page }) => {
        const account = newAccount();
        await signInThroughSettings(page, account);
        await settingsDialog(page).getByText(`Signed in as ${account.email}`).waitFor();
        const mark = suite.signin.requests.length;
        await reload(page);
        await page.getByRole('button', { name: 'Sign out of Quillstack account' }).waitFor({ timeout: UI_LIMIT_MS });
        const refreshes = () => suite.signin.requests.slice(mark).filter((r) => r.method === 'POST' && r.grantType === 'refresh_token');
        for (let i = 0; i < 100 && refreshes().length === 0; i++) await page.waitForTimeout(50);
        assert.ok(refreshes().length >= 1, 'the client refreshed its session');
        assert.deepEqual(
          refreshes().map((r) => r.status),
          refreshes().map(() => 200),
          'every refresh used a refresh token that was still valid',
        );
        assert.equal(suite.signin.requests.slice(mark).filter((r) => r.method === 'POST' && r.grantType === 'password').length, 0);
        assert.equal(suite.signin.activeSessions(account.email), 1);
      });
    } finally {
      suite.signin.setAccessTokenSeconds(3600);
    }
  });

  test("a wrong password shows the service's message and leaves the user signed out", async () => {
    await withFrame({}, async ({ page }) => {
      const account = newAccount();
      await signInThroughSettings(page, { ...account, password: `${account.password}!` });
      const alert = accountAlert(page);
      await alert.waitFor();
      assert.equal((await alert.textContent()).trim(), 'Invalid login credentials');
      const dialog = settingsDialog(page);
      assert.equal(await dialog.getByLabel('Email').inputValue(), account.email);
      assert.equal(await dialog.getByLabel('Password').inputValue(), `${account.password}!`);
      assert.equal(await dialog.getByRole('button', { name: 'Sign in', exact: true }).isEnabled(), true);
      await screenshot(page, 'settings-wrong-password');
      assert.equal(suite.signin.activeSessions(account.email), 0);
      assert.equal(await page.getByRole('button', { name: 'Sign in to use AI chat' }).count(), 1);
    });
  });

  test('"Create a new account" opens the sign-up page of the build\'s web site with the system', async () => {
    await withFrame({}, async (frame) => {
      const { page } = frame;
      const start = page.url();
      await page.getByRole('button', { name: 'Open settings' }).click();
      await settingsDialog(page).getByRole('button', { name: 'Create a new account' }).click();
      let opened = [];
      for (let i = 0; i < 100 && opened.length === 0; i++) {
        opened = (await frame.state()).openedUrls;
        if (!opened.length) await page.waitForTimeout(50);
      }
      // The e2e build's dashboard address is http://127.0.0.1:47813/app/billing.
      assert.deepEqual(opened, ['http://127.0.0.1:47813/signup']);
      assert.equal(page.url(), start);
    });
  });
});

// Window events reach the page over its event stream; one sent before the stream is connected
// would not be heard.
async function untilStreamConnected(host) {
  for (let i = 0; i < 100; i++) {
    if (/^emitted e2e-ping [1-9]/.test(await host.control('emit e2e-ping null'))) return;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('the page never connected its event stream');
}

async function untilState(frame, holds, what) {
  for (let i = 0; i < 200; i++) {
    const state = await frame.state();
    if (holds(state)) return state;
    await new Promise((r) => setTimeout(r, 25));
  }
  throw new Error(`the window never became ${what}`);
}

describe('window controls', () => {
  test('minimise, maximise and restore act on the window, and the middle button follows its state', async () => {
    await withFrame({}, async (frame) => {
      const { page, host } = frame;
      await untilStreamConnected(host);
      const controls = page.getByRole('group', { name: 'Window controls' });
      await controls.getByRole('button', { name: 'Maximize window' }).click();
      await controls.getByRole('button', { name: 'Restore window' }).waitFor();
      await untilState(frame, (s) => s.maximized, 'maximised');
      await controls.getByRole('button', { name: 'Restore window' }).click();
      await controls.getByRole('button', { name: 'Maximize window' }).waitFor();
      await untilState(frame, (s) => !s.maximized, 'restored');

      // A double-click on the drag area's own background toggles once.
      const brand = page.locator('.qv-titlebar-brand');
      const box = await brand.boundingBox();
      await brand.dblclick({ position: { x: box.width - 12, y: box.height / 2 } });
      await controls.getByRole('button', { name: 'Restore window' }).waitFor();
      await page.waitForTimeout(300);
      assert.equal((await frame.state()).maximized, true);

      await controls.getByRole('button', { name: 'Minimize window' }).click();
      await untilState(frame, (s) => s.minimized, 'minimised');
      assert.equal((await frame.state()).destroyed, false);
    });
  });
});

describe('quit question', () => {
  const untilAsked = (frame, count) =>
    untilState(frame, (s) => s.dialogsAsked.length >= count, `asked the quit question ${count} times`);

  test('"Quit Quillstack?" answered No keeps the window and the page, from the close button and from the system', async () => {
    const dialogs = [
      { dialog: 'message', button: 'No' },
      { dialog: 'message', button: null },
      { dialog: 'message', button: 'Yes' },
    ];
    await withFrame({ dialogs }, async (frame) => {
      const { page, host } = frame;
      await untilStreamConnected(host);
      await page.evaluate(() => (window.__sameDocument = true));

      await page.getByRole('button', { name: 'Close window' }).click();
      let state = await untilAsked(frame, 1);
      assert.deepEqual(state.dialogsAsked[0], {
        dialog: 'message',
        shown: { message: 'Quit Quillstack?', title: 'Exit application', kind: 'warning', buttons: ['Yes', 'No'] },
      });

      // A dialog closed without an answer counts as No as well.
      assert.equal(await host.control('close'), 'close held');
      state = await untilAsked(frame, 2);
      assert.equal(state.destroyed, false);
      assert.equal(await page.evaluate(() => window.__sameDocument), true);
      await titleBar(page).waitFor();

      // Yes destroys the window: the answer is what decides.
      await page.getByRole('button', { name: 'Close window' }).click();
      await untilAsked(frame, 3);
      await untilState(frame, (s) => s.destroyed, 'destroyed');
      assert.deepEqual((await frame.state()).scriptFaults, []);
    });
  });
});

describe('link policy', () => {
  test('a web or mail link opens with the system, a relative link does nothing, an in-page anchor navigates in place', async () => {
    await withFrame({}, async (frame) => {
      const { page } = frame;
      const start = page.url();
      await page.evaluate(() => {
        const holder = document.createElement('div');
        holder.id = 'e2e-links';
        holder.style.cssText = 'position:fixed;left:8px;bottom:8px;z-index:1000;display:flex;gap:8px';
        for (const [href, text] of [
          ['  HTTPS://example.org/guide?a=1 ', 'web'],
          ['MailTo:help@example.org', 'mail'],
          ['notes/plan.md', 'relative'],
          ['#e2e-links', 'anchor'],
        ]) {
          const a = document.createElement('a');
          a.setAttribute('href', href);
          a.textContent = text;
          holder.append(a);
        }
        document.body.append(holder);
      });
      for (const name of ['web', 'mail', 'relative']) await page.getByRole('link', { name, exact: true }).click();
      let opened = [];
      for (let i = 0; i < 100 && opened.length < 2; i++) {
        opened = (await frame.state()).openedUrls;
        if (opened.length < 2) await page.waitForTimeout(50);
      }
      // The opener hands the system the address in its normal form.
      assert.deepEqual(opened, ['https://example.org/guide?a=1', 'mailto:help@example.org']);
      assert.equal(page.url(), start, 'no link navigated the page');
      await page.getByRole('link', { name: 'anchor', exact: true }).click();
      await page.waitForFunction(() => location.hash === '#e2e-links');
      assert.deepEqual((await frame.state()).openedUrls, opened);
    });
  });
});

describe('user guide', () => {
  test('Help opens the guide and a contents link scrolls its heading into view without leaving the page', async () => {
    await withFrame({}, async ({ page }) => {
      const start = page.url();
      await page.getByRole('button', { name: 'Open user guide' }).click();
      const guide = page.getByRole('dialog', { name: 'User guide' });
      await guide.waitFor({ timeout: UI_LIMIT_MS });
      const body = guide.locator('.help-body');
      const target = guide.locator('#the-file-list');
      await target.waitFor();
      assert.equal(await body.evaluate((el) => el.scrollTop), 0);
      await screenshot(page, 'guide-open');

      await guide.getByRole('link', { name: 'The file list', exact: true }).click();
      await page.waitForFunction(() => document.querySelector('.help-body').scrollTop > 0);
      // Scrolling may be smooth: wait until it settles.
      let last = -1;
      for (let i = 0; i < 100; i++) {
        const now = await body.evaluate((el) => el.scrollTop);
        if (now === last) break;
        last = now;
        await page.waitForTimeout(50);
      }
      const offset = await page.evaluate(() => {
        const scroller = document.querySelector('.help-body').getBoundingClientRect();
        const heading = document.getElementById('the-file-list').getBoundingClientRect();
        return heading.top - scroller.top;
      });
      assert.ok(Math.abs(offset - 16) <= 2, `the heading sits 16 px below the top of the guide, not ${offset}`);
      assert.equal(page.url(), start, 'the page did not navigate');
      await screenshot(page, 'guide-anchor');

      await guide.getByRole('button', { name: 'Close', exact: true }).click();
      await guide.waitFor({ state: 'detached' });
      // A second opening shows it again at once.
      await page.getByRole('button', { name: 'Open user guide' }).click();
      await page.getByRole('dialog', { name: 'User guide' }).waitFor();
    });
  });
});
