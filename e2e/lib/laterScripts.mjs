// The front-end build's script files, split into those the first frame runs and those the page
// fetches later, read from the build that was embedded into the programs.
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { PRESS_IN_PAGE } from './visibleClick.mjs';

// The screens and libraries that must not be part of the first frame, by their files' names.
export const LATER_SCREENS = [
  'ChatWorkspace',
  'SettingsDialog',
  'MarkdownPreview',
  'HelpManualModal',
  'pdfRenderer',
  'buildNotePdfDocument',
  'QuickCaptureDialog',
  'MemoryPackOnboardingDialog',
  'PromptFlow',
];
// The sign-in library's file has no name of its own; its client class names it.
export const SIGN_IN_MARK = 'GoTrueClient';

const STATIC_IMPORT = /(?:from|import)\s*"\.\/([^"]+\.m?js)"/g;

/** Every script file below assets/, as page paths ("/assets/x.js"). */
export async function scriptFiles(dist) {
  const names = await readdir(path.join(dist, 'assets'));
  return names.filter((n) => /\.m?js$/.test(n)).map((n) => `/assets/${n}`);
}

/** The entry script of index.html (imported at the page's load) and every file it imports statically, with their texts. */
export async function firstFrameScripts(dist) {
  const html = await readFile(path.join(dist, 'index.html'), 'utf8');
  const entry = /<script>addEventListener\('load', function \(\) \{ import\("([^"]+)"\); \}/.exec(html)[1];
  const seen = new Map();
  const queue = [entry];
  while (queue.length > 0) {
    const file = queue.pop();
    if (seen.has(file)) continue;
    const text = await readFile(path.join(dist, file), 'utf8');
    seen.set(file, text);
    for (const m of text.matchAll(STATIC_IMPORT)) queue.push(path.posix.join(path.posix.dirname(file), m[1]));
  }
  return seen;
}

/** The files loaded after the first frame: all but the first frame's and the embedding worker's. */
export async function laterScripts(dist) {
  const first = await firstFrameScripts(dist);
  return (await scriptFiles(dist)).filter((f) => !first.has(f) && !/embedding\.worker|ort-wasm/.test(f));
}

/**
 * Page script (the body of an async function) that opens Settings and the guide as a user does,
 * imports every file of `later`, and returns what the policy and the page reported.
 */
export function openLaterScreensScript(later) {
  return `
    const violations = [];
    const errors = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.effectiveDirective + ' ' + e.blockedURI));
    window.addEventListener('error', (e) => errors.push(String(e.message)));
    window.addEventListener('unhandledrejection', (e) => errors.push(String(e.reason && e.reason.message || e.reason)));
    const until = async (what, find) => {
      for (let i = 0; i < 400; i++) {
        const found = find();
        if (found) return found;
        await new Promise((r) => setTimeout(r, 25));
      }
      throw new Error(what + ' did not appear');
    };
    const button = (label) => until(label, () => document.querySelector('button[aria-label="' + label + '"]'));
    // Only what shows on top at its centre is pressed, as a person could.
    ${PRESS_IN_PAGE}
    const press = async (label) => pressElement(await button(label), label);
    const opened = [];
    await press('Open settings');
    await until('Settings', () => document.querySelector('#settings-dialog-title'));
    opened.push('settings');
    await press('Close settings');
    await press('Open user guide');
    await until('the guide', () => document.querySelector('#help-manual-title'));
    opened.push('guide');
    await press('Close');
    const imports = [];
    for (const file of ${JSON.stringify(later)}) {
      try {
        await import(file);
        imports.push(file + ' ok');
      } catch (e) {
        imports.push(file + ' ' + String(e && e.message || e));
      }
    }
    await new Promise((r) => setTimeout(r, 100));
    return { opened, imports, violations, errors };
  `;
}
