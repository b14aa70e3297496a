// Signing in to the front end's frame through the loopback host, against the stand-in sign-in
// service: the workspace switch that needs it, the session across reloads and restarts, its
// refresh, a wrong password and the sign-up page. Every test has its own host (data folder,
// keyring files) and browser profile; only the sign-in stand-in, whose port the test build fixes,
// is shared, with one account per test.
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';
import { accountAlert, settingsDialog, UI_LIMIT_MS, useFrameSuite } from '../lib/frame.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const suite = useFrameSuite('frame');
const { withFrame, newAccount, reload, screenshot, signInThroughSettings } = suite;

describe('workspace switch', () => {
  test('Chat asks for sign-in while nobody is signed in, and nothing but Files is stored', async () => {
    await withFrame({}, async ({ page }) => {
      const chat = page.getByRole('button', { name: 'Chat workspace — sign in required' });
      await clickVisible(chat);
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
      await settingsDialog(page)
        .getByText(/^Signed in as/)
        .waitFor();
      await clickVisible(page.getByRole('button', { name: 'Close settings' }));

      const files = page.getByRole('button', { name: /^Files workspace/ });
      const chat = page.getByRole('button', { name: 'Chat workspace — AI assistant' });
      await clickVisible(chat);
      await page.waitForFunction(() => localStorage.getItem('quillstack.workspaceMode') === 'chat');
      assert.equal(await chat.getAttribute('aria-pressed'), 'true');
      assert.equal(await files.getAttribute('aria-pressed'), 'false');

      await reload(page);
      // Files first, then Chat once the sign-in state has loaded.
      await page.locator('button[aria-label="Chat workspace — AI assistant"][aria-pressed="true"]').waitFor({ timeout: UI_LIMIT_MS });
      await screenshot(page, 'frame-chat-signed-in');

      await clickVisible(page.getByRole('button', { name: 'Sign out of Quillstack account' }));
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
      await clickVisible(page.getByRole('button', { name: 'Open settings' }));
      await settingsDialog(page).getByText(`Signed in as ${account.email}`).waitFor();
      assert.equal(
        grants()
          .slice(before)
          .filter(([grant]) => grant === 'password').length,
        1,
        'no second password sign-in',
      );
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
        await clickVisible(page.getByRole('button', { name: 'Open settings' }));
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

  test('a wrong password is shown as an error in plain words and leaves the user signed out', async () => {
    await withFrame({}, async ({ page }) => {
      const account = newAccount();
      await signInThroughSettings(page, { ...account, password: `${account.password}!` });
      const alert = accountAlert(page);
      await alert.waitFor();
      assert.equal((await alert.textContent()).trim(), 'That email and password do not match an account. Check both and try again.');
      const look = await alert.evaluate((el) => {
        const style = getComputedStyle(el);
        const probe = document.createElement('span');
        probe.style.color = 'var(--qv-danger)';
        el.append(probe);
        const danger = getComputedStyle(probe).color;
        probe.remove();
        return { color: style.color, border: style.borderTopColor, danger };
      });
      assert.equal(look.color, look.danger, 'the words are in the error colour');
      assert.equal(look.border, look.danger, 'the box is edged in the error colour');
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
      await clickVisible(page.getByRole('button', { name: 'Open settings' }));
      await clickVisible(settingsDialog(page).getByRole('button', { name: 'Create a new account' }));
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
