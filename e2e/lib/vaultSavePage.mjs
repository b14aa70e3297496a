// What the save-to-vault browser tests share: a chat with one exchange in a vault of its own, the
// banner and dialog locators, and readers of the vault, its catalogue and the chat database.
import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { ipcScript } from './ipcBundle.mjs';
import { sqliteRun } from './sqlite.mjs';
import { activeSessionId, CHAT, eventually, replyOf, send, threadOf, withChat } from './chatPage.mjs';
import { clickVisible } from './visibleClick.mjs';

export const SUMMARY = '/v1/summary';

/** Runs `use(chat, vaultRoot)` with a signed-in chat page over a new empty vault. */
export async function withVaultChat(use, options = {}) {
  const vault = await mkdtemp(path.join(os.tmpdir(), 'qs-e2e-vault-save-'));
  try {
    await withChat({ ...options, vault }, (chat) => use(chat, vault));
  } finally {
    await rm(vault, { recursive: true, force: true });
  }
}

export const banner = (page) =>
  page.locator('.update-banner').filter({ hasText: /Saving chat to vault|Chat summary ready|The summary failed|Vault save failed/ });
export const toast = (page) => page.locator('.app-toast');
export const railEntry = (page, sessionId) => page.locator(`.qv-chat-rail-entry[data-session-id="${sessionId}"]`);

/** Starts keeping every toast text the page shows, as a later toast replaces an earlier one. */
export async function recordToasts(page) {
  await page.evaluate(() => {
    window.__toastsSeen = [];
    const note = () => {
      const text = document.querySelector('.app-toast')?.textContent ?? null;
      if (text !== null && window.__toastsSeen.at(-1) !== text) window.__toastsSeen.push(text);
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
  });
  return () => page.evaluate(() => window.__toastsSeen);
}
export const saveButton = (page) => page.getByRole('button', { name: 'Save to vault…', exact: true });
export const saveDialog = (page) => page.getByRole('dialog', { name: 'Save classified note' });

/** Sends `question` and waits for the reply `answer`, whose formatted text is `shown`. */
export async function exchange(gateway, page, question, answer, shown = answer) {
  gateway.queue(CHAT, replyOf([answer]));
  await send(page, question);
  await eventually(async () => assert.equal((await threadOf(page)).at(-1)?.text, shown), 'reply shown');
}

/** One exchange, then "Save to vault…" with `summary` as the gateway's reply; gives the chat's id. */
export async function saveAfterExchange(gateway, page, { question, answer, summary }) {
  await exchange(gateway, page, question, answer);
  const id = await activeSessionId(page);
  gateway.queue(SUMMARY, { status: 200, body: summary });
  await clickVisible(saveButton(page));
  return id;
}

/** Runs commands through the page's own command door (vault commands need the page's vault). */
export async function pageInvoke(page, name, args) {
  if (!(await page.evaluate(() => Boolean(window.__quillstackIpc)))) await page.evaluate(await ipcScript());
  return page.evaluate(([n, a]) => window.__quillstackIpc.invoke(n, a), [name, args]);
}

/** Raises the reviewed-save counter to `count` and switches silent saving on. */
export async function unlockSilentSave(page, vaultRoot, count = 20) {
  for (let i = 0; i < count; i++) await pageInvoke(page, 'increment_manual_classified_save_count', { vaultRoot });
  await pageInvoke(page, 'set_vault_automation_prefs', { vaultRoot, patchJson: JSON.stringify({ silentVaultSaveEnabled: true }) });
}

export async function prefsOf(page, vaultRoot) {
  return pageInvoke(page, 'get_vault_automation_prefs', { vaultRoot });
}

export async function categoryOf(page, vaultRoot, label) {
  const list = await pageInvoke(page, 'list_vault_taxonomy', { vaultRoot });
  return list.find((c) => c.label === label) ?? null;
}

/** Every file under `root` except the index folder, as sorted "/" paths. */
export async function vaultFiles(root) {
  const entries = await readdir(root, { recursive: true, withFileTypes: true });
  return entries
    .filter((e) => e.isFile())
    .map((e) =>
      path
        .relative(root, path.join(e.parentPath ?? e.path, e.name))
        .split(path.sep)
        .join('/'),
    )
    .filter((p) => !p.startsWith('.corvan'))
    .sort();
}

export async function noteText(root, relative) {
  return readFile(path.join(root, relative), 'utf8');
}

/** Runs one statement against the chat database itself, as the store's own reader would not show it. */
export async function chatDb(home, sql) {
  const db = path.join(home, 'data', 'com.corvanelle.quillstack', 'chat_history.sqlite');
  return sqliteRun(db, sql);
}

export function exportPathOf(home, sessionId) {
  return chatDb(home, `SELECT coalesce(vault_export_relpath, '') FROM chat_session WHERE id = '${sessionId}'`);
}
