// The page's own markup draws the first frame before the entry script has run: the title bar's
// brand and the Files workspace's loading state, in the theme the page will start in. React's
// first render replaces it, so each element of it must be there, in the same place and with the
// same attributes and text, in what React draws first; otherwise the window would jump.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AuthContext } from '../shell/auth/AuthContext';
import { authValue } from '../shell/testing/authValue';
import { fakeShell } from '../shell/testing/fakeShell';
import { renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import { initialTheme } from '../shell/theme/theme';

const host = vi.hoisted(() => ({ desktopWindow: true }));
vi.mock('../shell/ipc', async () => {
  const { fakeShell } = await import('../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true, hasDesktopWindowBridge: () => host.desktopWindow };
});

const { AppRoot } = await import('./AppRoot');

const page = new DOMParser().parseFromString(readFileSync(path.join(import.meta.dirname, '..', 'index.html'), 'utf8'), 'text/html');
const staticRoot = page.getElementById('root')!;
const themeScript = [...page.head.querySelectorAll('script')].map((s) => s.textContent ?? '').join('\n');

// Where `drawn` leaves out elements, attributes or class names of `first`, but nothing of it
// differs: the path to the first difference, or null.
function differenceFrom(drawn: Node, first: Node, path: string): string | null {
  if (drawn.nodeType === Node.TEXT_NODE) return drawn.textContent === first.textContent ? null : `${path}: text "${drawn.textContent}"`;
  if (!(drawn instanceof Element) || !(first instanceof Element)) return `${path}: ${drawn.nodeName}`;
  // The page's title bar is a plain block in the header's place.
  const standIn = drawn.tagName === 'DIV' && first.tagName === 'HEADER' && drawn.classList.contains('qv-titlebar');
  if (drawn.tagName !== first.tagName && !standIn) return `${path}: ${drawn.nodeName} against ${first.nodeName}`;
  const here = `${path} > ${drawn.tagName.toLowerCase()}${drawn.className ? '.' + String(drawn.className).split(' ').join('.') : ''}`;
  for (const { name, value } of drawn.attributes) {
    if (name === 'class') {
      const missing = value.split(/\s+/).filter((c) => c && !first.classList.contains(c));
      if (missing.length > 0) return `${here}: class ${missing.join(' ')} not drawn by React`;
    } else if (first.getAttribute(name) !== value) {
      return `${here}: ${name}="${value}" against "${first.getAttribute(name)}"`;
    }
  }
  // The page's children, in order, among React's.
  const theirs = [...first.childNodes];
  let at = 0;
  for (const child of drawn.childNodes) {
    let found = false;
    while (at < theirs.length && !found) found = differenceFrom(child, theirs[at++], here) === null;
    if (!found) return differenceFrom(child, theirs[Math.min(at, theirs.length) - 1] ?? first, here) ?? `${here}: ${child.nodeName} not drawn by React`;
  }
  return null;
}

describe('the first frame in the page itself', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    fakeShell.reset();
    localStorage.clear();
  });

  it.each([
    { host: 'the desktop window', desktopWindow: true, configured: true },
    { host: 'the desktop window', desktopWindow: true, configured: false },
    { host: 'the loopback page', desktopWindow: false, configured: true },
    { host: 'the loopback page', desktopWindow: false, configured: false },
  ])('is what React draws first in $host (sign-in service: $configured)', async ({ desktopWindow, configured }) => {
    host.desktopWindow = desktopWindow;
    fakeShell.answer('list_vault_entries', () => new Promise(() => undefined));
    let first: Element | null = null;
    const watch = new MutationObserver(() => {
      const shell = document.querySelector('.app-shell');
      if (!first && shell) first = shell.cloneNode(true) as Element;
    });
    watch.observe(document.body, { childList: true, subtree: true });
    m = await renderInDocument(
      <AuthContext.Provider value={authValue({ loading: true, configured })}>
        <AppRoot />
      </AuthContext.Provider>,
    );
    watch.disconnect();

    const drawn = staticRoot.firstElementChild!;
    expect(drawn.querySelector('.titlebar-product')?.textContent).toBe('Quillstack');
    expect(drawn.querySelector('.qv-files-first-run')?.textContent).toBe('Loading…');
    expect(first).not.toBeNull();
    expect(differenceFrom(drawn, first!, '#root')).toBeNull();
  });

  it.each([
    { stored: [['quillstack.theme', 'light']], system: 'dark' },
    { stored: [['quillstack.theme', 'dark']], system: 'light' },
    { stored: [['quorVale.theme', 'light']], system: 'dark' },
    { stored: [['mirrowen.theme', 'dark']], system: 'light' },
    { stored: [['quillstack.theme', 'dusk']], system: 'light' },
    { stored: [], system: 'light' },
    { stored: [], system: 'dark' },
  ])('starts in the theme the page chooses: stored $stored, system $system', ({ stored, system }) => {
    for (const [key, value] of stored) localStorage.setItem(key, value);
    const matchMedia = vi.fn((query: string) => ({ matches: query === `(prefers-color-scheme: ${system})` }));
    vi.stubGlobal('matchMedia', matchMedia);
    try {
      document.documentElement.removeAttribute('data-theme');
      new Function(themeScript)();
      expect(document.documentElement.getAttribute('data-theme')).toBe(initialTheme());
    } finally {
      vi.unstubAllGlobals();
      document.documentElement.removeAttribute('data-theme');
    }
  });
});
