// How the frame looks to a person, in both themes at 800x600 and 1280x800: the title bar keeps
// one row, the theme switch's knob sits beside the theme in use, buttons and fields keep room
// round their text, and every text on the frame's screens, and on those a vault brings (the packs,
// the catalogue editor, an error toast) or an offered update (its banner and App updates with
// their "Update now"), meets WCAG AA contrast.
// Screenshots are kept in output/frame-look.
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { measureContrastInPage } from '../lib/contrast.mjs';
import { makeFolder, treeRow, UI_LIMIT_MS, withWorkspace } from '../lib/filesWorkspace.mjs';
import { settingsDialog, useFrameSuite } from '../lib/frame.mjs';
import { packButton } from '../lib/packsPage.mjs';
import { useScratch } from '../lib/scratch.mjs';
import { makeStandInCertificates, manifestFor, signRelease, startUpdateServer } from '../lib/updateServer.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const { withFrame, newAccount, screenshot, signInThroughSettings } = useFrameSuite('frame-look');
const scratch = useScratch('qs-e2e-frame-look-');

const SIZES = [
  { width: 800, height: 600 },
  { width: 1280, height: 800 },
];
const THEMES = ['dark', 'light'];

const settle = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/**
 * Measures the texts under a root on the page's current screen; `failures` gathers those under AA
 * and `seen` every text measured, so a test can tell that the controls it means were on screen.
 */
function contrastMeter(page) {
  const failures = [];
  const seen = new Set();
  const measure = async (screen, root) => {
    await settle(page);
    for (const row of await page.evaluate(measureContrastInPage, root)) {
      seen.add(row.text);
      if (row.ratio < row.needed) failures.push({ screen, ...row });
    }
  };
  return { failures, seen, measure };
}

/** The title bar's rows, the knob's side and the padding of each text button and field on screen. */
async function frameLayout(page) {
  return page.evaluate(() => {
    const header = document.querySelector('header.qv-titlebar');
    const centres = [...header.querySelectorAll('button')]
      .filter((b) => b.getBoundingClientRect().width > 0)
      .map((b) => {
        const r = b.getBoundingClientRect();
        return { name: b.getAttribute('aria-label') ?? b.textContent, centre: r.top + r.height / 2 };
      });
    const track = header.querySelector('.theme-toggle-track').getBoundingClientRect();
    const knob = header.querySelector('.theme-toggle-knob').getBoundingClientRect();
    const padded = [...document.querySelectorAll('.qv-button, .qv-input, .qv-select, .qv-textarea')]
      .filter((el) => el.getBoundingClientRect().width > 0 && (el.matches('input, select, textarea') || el.textContent.trim() !== ''))
      .map((el) => {
        const s = getComputedStyle(el);
        return { name: el.getAttribute('aria-label') ?? el.textContent.trim() ?? el.tagName, left: parseFloat(s.paddingLeft), top: parseFloat(s.paddingTop) };
      });
    return {
      theme: document.documentElement.dataset.theme,
      headerHeight: header.getBoundingClientRect().height,
      centres,
      knobSide: knob.left + knob.width / 2 < track.left + track.width / 2 ? 'left' : 'right',
      padded,
    };
  });
}

function checkLayout(l, at) {
  const first = l.centres[0].centre;
  for (const c of l.centres) assert.ok(Math.abs(c.centre - first) <= 4, `${at}: ${c.name} is on the title bar's one row (${c.centre} vs ${first})`);
  assert.ok(l.headerHeight <= 60, `${at}: the title bar is ${l.headerHeight} px high`);
  // The sun is on the left and the moon on the right.
  assert.equal(l.knobSide, l.theme === 'light' ? 'left' : 'right', `${at}: the knob sits beside the ${l.theme} theme's icon`);
  for (const p of l.padded) assert.ok(p.left >= 6 && p.top >= 3, `${at}: "${p.name}" has room round its text (${p.left} x ${p.top} px)`);
}

describe('the frame in both themes', () => {
  for (const theme of THEMES) {
    test(`one-row title bar, the knob beside the theme in use and padded controls, ${theme} theme first`, async () => {
      await withFrame({ colorScheme: theme }, async ({ page }) => {
        await page.getByRole('button', { name: 'Sign in to use AI chat' }).waitFor();
        for (const size of SIZES) {
          await page.setViewportSize(size);
          await settle(page);
          checkLayout(await frameLayout(page), `${theme}, ${size.width}x${size.height}`);
          await screenshot(page, `frame-${theme}-${size.width}`);
        }
        // Switched, the knob moves to the other icon.
        await clickVisible(page.getByRole('button', { name: /^Switch to (light|dark) theme$/ }));
        await page.waitForFunction((was) => document.documentElement.dataset.theme !== was, theme);
        await page.waitForTimeout(250);
        const switched = await frameLayout(page);
        checkLayout(switched, `switched to ${switched.theme}`);

        await clickVisible(page.getByRole('button', { name: 'Open settings' }));
        await settingsDialog(page).waitFor();
        await settle(page);
        checkLayout(await frameLayout(page), `settings, ${switched.theme}`);
      });
    });

    test(`every text of the frame's screens meets AA contrast, ${theme} theme`, async () => {
      await withFrame({ colorScheme: theme }, async ({ page }) => {
        const { failures, measure } = contrastMeter(page);
        await page.getByRole('button', { name: 'Sign in to use AI chat' }).waitFor();
        for (const size of SIZES) {
          await page.setViewportSize(size);
          await measure(`title bar ${size.width}`, 'header.qv-titlebar');
          await measure(`files workspace ${size.width}`, '.workspace-area');
        }
        await page.setViewportSize(SIZES[1]);

        await clickVisible(page.getByRole('button', { name: 'Open settings' }));
        const dialog = settingsDialog(page);
        await dialog.waitFor();
        const sections = await dialog.locator('.settings-menu-item').count();
        for (let i = 0; i < sections; i += 1) {
          const item = dialog.locator('.settings-menu-item').nth(i);
          await clickVisible(item);
          await page.waitForTimeout(300);
          await measure(`settings: ${(await item.textContent()).trim()}`, '[role="dialog"]');
          await screenshot(page, `settings-${theme}-${i}`);
        }

        // Signed in, the title bar and the toast that says so.
        await clickVisible(page.getByRole('button', { name: 'Close settings' }));
        await signInThroughSettings(page, newAccount());
        await page.locator('.app-toast').waitFor();
        await page.waitForTimeout(100);
        await measure('signed-in toast', '.app-toast');
        await clickVisible(page.getByRole('button', { name: 'Close settings' }));
        await measure('title bar signed in', 'header.qv-titlebar');
        await clickVisible(page.getByRole('button', { name: 'Sign out of Quillstack account' }));
        await page.locator('.app-toast', { hasText: 'Signed out.' }).waitFor();
        await measure('signed-out toast', '.app-toast');

        assert.deepEqual(failures, [], `texts under AA: ${JSON.stringify(failures, null, 1)}`);
      });
    });

    test(`an offered update's banner and App updates meet AA contrast, ${theme} theme`, async () => {
      // The stand-in update server offers a newer version; the page's own check at start finds it.
      const release = path.join(scratch.dir, `release-${theme}`);
      await writeFile(release, 'stand-in release\n');
      const server = await startUpdateServer((await makeStandInCertificates(scratch.dir)).good);
      server.serve('/latest.json', manifestFor('9.9.9', '/releases/good', await signRelease(release, 'stand-in release 9.9.9')));
      try {
        await withFrame({ colorScheme: theme }, async ({ page }) => {
          const { failures, seen, measure } = contrastMeter(page);
          const banner = page.locator('.update-banner', { hasText: 'Quillstack 9.9.9 is ready to install.' });
          await banner.waitFor({ timeout: 15_000 });
          for (const size of SIZES) {
            await page.setViewportSize(size);
            await measure(`update banner ${size.width}`, '.update-banner');
            await screenshot(page, `update-banner-${theme}-${size.width}`);
          }
          await clickVisible(page.getByRole('button', { name: 'Open settings' }));
          const dialog = settingsDialog(page);
          await dialog.locator('.app-updates').getByRole('button', { name: 'Update now' }).waitFor({ timeout: UI_LIMIT_MS });
          const inSettings = contrastMeter(page);
          await inSettings.measure('settings: App updates', '.app-updates');
          await screenshot(page, `app-updates-${theme}`);
          for (const text of ['Update available.', 'Update now', 'Later']) assert.ok(seen.has(text), `"${text}" was measured on the banner`);
          for (const text of ['Update now', 'Check for updates']) assert.ok(inSettings.seen.has(text), `"${text}" was measured in App updates`);
          assert.deepEqual([...failures, ...inSettings.failures], [], `texts under AA: ${JSON.stringify([...failures, ...inSettings.failures], null, 1)}`);
        });
      } finally {
        await server.close();
      }
    });

    test(`the screens over a vault meet AA contrast, ${theme} theme`, async () => {
      // One pack already on disk shows "Re-install"; a file where another pack's folder would go
      // makes its install fail, with the error toast.
      const vault = await makeFolder(scratch.dir, {
        'Ideas.md': '# Ideas\n',
        'Quillstack-packs/marketing/Note.md': 'x\n',
        'Quillstack-packs/brand-kit': 'not a folder',
      });
      await withWorkspace({ storage: { 'quillstack.saveFolderRoot': vault }, colorScheme: theme }, async ({ page }) => {
        const { failures, seen, measure } = contrastMeter(page);
        await treeRow(page, 'Ideas.md').waitFor({ timeout: UI_LIMIT_MS });
        await clickVisible(page.getByRole('button', { name: 'Open settings' }));
        const dialog = settingsDialog(page);
        await clickVisible(dialog.getByRole('button', { name: /Chat Settings/ }));
        const packs = dialog.locator('section', { has: page.getByRole('heading', { name: 'Memory packs', exact: true }) });
        await packButton(packs, 'brand-kit', 'Install').waitFor({ timeout: UI_LIMIT_MS });
        await measure('chat settings: packs', '[role="dialog"]');
        await clickVisible(packButton(packs, 'brand-kit', 'Install'));
        await page.locator('.app-toast[data-tone="error"]').waitFor({ timeout: UI_LIMIT_MS });
        await measure('error toast', '.app-toast');
        // Further down, as a person scrolls there with the wheel.
        const reinstall = packButton(packs, 'marketing', 'Re-install');
        const addCategory = dialog.getByRole('button', { name: 'Add new category' });
        for (const target of [reinstall, addCategory]) {
          await page.mouse.move(640, 500);
          for (let i = 0; i < 40 && !(await target.evaluate((el) => el.getBoundingClientRect().bottom < innerHeight - 40)); i += 1) {
            await page.mouse.wheel(0, 200);
            await settle(page);
          }
          await measure(`chat settings: ${(await target.textContent()).trim()}`, '[role="dialog"]');
        }
        await screenshot(page, `vault-settings-${theme}`);
        for (const text of ['Install', 'Re-install', 'Add new category']) assert.ok(seen.has(text), `"${text}" was measured`);
        assert.ok(
          [...seen].some((t) => t.startsWith('Brand kit could not be installed')),
          `the error toast was measured: ${[...seen].join('|')}`,
        );
        assert.deepEqual(failures, [], `texts under AA: ${JSON.stringify(failures, null, 1)}`);
      });
    });
  }
});
