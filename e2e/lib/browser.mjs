// Debian's Chromium under playwright-core, headless, with a profile of its own per launch.
import { mkdtemp, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { chromiumBin } from './paths.mjs';

const FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];

/**
 * `bypassCSP` lifts the pages' policies, for benchmarks that run code no page of ours may run.
 * `profile` reuses a profile folder of the caller's, as a person's browser keeps one from day to
 * day; it is left in place.
 */
export async function launchBrowser({ bypassCSP = false, profile: givenProfile } = {}) {
  const profile = givenProfile ?? (await mkdtemp(path.join(os.tmpdir(), 'qs-chromium-')));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumBin,
    headless: true,
    args: FLAGS,
    timeout: 30_000,
    bypassCSP,
  });
  return {
    context,
    async close() {
      await context.close();
      if (!givenProfile) await rm(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Resolves once the page's start-up update check has been answered and the frames after it are
 * drawn (or after `limitMs` when none comes). The test build names an update server, and the
 * check's banner comes in above the workspace a moment after start, moving everything below it:
 * a press aimed before that could land on whatever moved under it. Call before the page loads.
 */
export function startupUpdateCheckSettled(page, limitMs = 15_000) {
  return page
    .waitForResponse((r) => r.url().endsWith('/__ipc/invoke') && (r.request().postData() ?? '').includes('"cmd":"plugin:updater|check"'), { timeout: limitMs })
    .then(() => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))))
    .catch(() => undefined);
}
