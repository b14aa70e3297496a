// Streaming a long formatted reply into a chat that already shows 200 messages, in Chromium
// through the loopback host and the stand-in gateway, beside two references measured in the same
// run: the same pieces appended to a bare text node, and one render of the final text. Needs the
// e2e build (see bench/README.md); run inside a network namespace of your own, since the
// stand-ins use fixed loopback ports.
import { rm } from 'node:fs/promises';
import {
  freshHome,
  invokeIn,
  openChat,
  seedSession,
  sseText,
  startChatStandIns,
  streamReply,
} from '../e2e/lib/chatPage.mjs';

const PIECES = 2000;
const PIECE_CHARS = 20;
const SHOWN_MESSAGES = 200;
const START_ID = 'zzz-start-marker';
const END_ID = 'zzz-end-marker';

/** A 40,000-character Markdown reply, whose first piece opens with one heading and whose last closes with another. */
function replyText() {
  const first = `# ${START_ID}\n\n`;
  const last = `\n\n## ${END_ID}`;
  const filler = [
    '## Section heading\n\n',
    'Some **bold** words and `code` in a sentence that keeps going for a while. ',
    '- a list item with a [link](https://example.org)\n',
    '1. a numbered step\n',
    '```js\nconst x = 1;\n```\n\n',
    '| a | b |\n|---|---|\n| 1 | 2 |\n\n',
  ].join('');
  let middle = '';
  const middleChars = PIECES * PIECE_CHARS - first.length - last.length;
  while (middle.length < middleChars) middle += filler;
  const text = first + middle.slice(0, middleChars) + last;
  const pieces = [];
  for (let i = 0; i < text.length; i += PIECE_CHARS) pieces.push(text.slice(i, i + PIECE_CHARS));
  return { text, pieces };
}

function seededThread() {
  const messages = [];
  for (let i = 0; i < SHOWN_MESSAGES; i++) {
    const role = i % 2 === 0 ? 'user' : 'assistant';
    const content =
      role === 'user'
        ? `Question ${i}: how does part ${i} work?`
        : `### Answer ${i}\n\nIt works like this:\n\n- step one for ${i}\n- step two with **emphasis**\n\n\`\`\`\ncode ${i}\n\`\`\`\n`;
    messages.push({ role, content });
  }
  return messages;
}

/** Watches the page for the two markers and for long tasks; resolves with the figures. */
function watchStream() {
  return new Promise((resolve) => {
    const list = document.querySelector('.qv-chat-messages');
    const touched = new Set();
    let passes = 0;
    let first = null;
    const longTasks = [];
    const tasks = new PerformanceObserver((entries) => {
      for (const e of entries.getEntries()) longTasks.push(e.duration);
    });
    tasks.observe({ type: 'longtask' });
    const observer = new MutationObserver((records) => {
      const now = performance.now();
      let live = false;
      for (const r of records) {
        const node = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        const bubble = node?.closest('.qv-chat-bubble');
        if (!bubble) continue;
        touched.add(bubble);
        if (bubble === list.lastElementChild) live = true;
      }
      if (live) passes += 1;
      if (first === null && document.getElementById(window.__qsStartId)) first = now;
      if (first !== null && document.getElementById(window.__qsEndId)) {
        observer.disconnect();
        setTimeout(() => {
          tasks.disconnect();
          // The two bubbles the send itself adds are counted apart from the 200 shown before.
          resolve({ ms: now - first, passes, touched: touched.size, longest: longTasks.length ? Math.max(...longTasks) : 0 });
        }, 200);
      }
    });
    observer.observe(list, { childList: true, subtree: true, characterData: true });
  });
}

/** The same stream read by a bare fetch in the page and appended to one text node. */
async function bareStream({ url, token }) {
  const node = document.createTextNode('');
  const holder = document.createElement('pre');
  holder.style.cssText = 'position:fixed;left:-9999px;top:0;width:600px;white-space:pre-wrap';
  holder.append(node);
  document.body.append(holder);
  const response = await fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', Accept: 'text/event-stream', Authorization: `Bearer ${token}` },
    body: JSON.stringify({ messages: [{ role: 'user', content: 'bare' }], mode: 'general', chatId: 'bare', webSearch: 'auto' }),
  });
  const reader = response.body.getReader();
  const decoder = new TextDecoder();
  let buffer = '';
  let first = null;
  let last = null;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    buffer += decoder.decode(value, { stream: true });
    let lf;
    while ((lf = buffer.indexOf('\n')) !== -1) {
      const line = buffer.slice(0, lf);
      buffer = buffer.slice(lf + 1);
      if (!line.startsWith('data:')) continue;
      const event = JSON.parse(line.slice(5));
      if (typeof event.content === 'string') {
        node.appendData(event.content);
        const now = performance.now();
        if (first === null) first = now;
        last = now;
      }
    }
  }
  holder.remove();
  return last - first;
}

async function signInToken(signinUrl, account) {
  const response = await fetch(`${signinUrl}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: 'e2e-anon-key', 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: account.email, password: account.password }),
  });
  return (await response.json()).access_token;
}

const fmt = (ms) => `${ms.toFixed(1)} ms`;

async function main() {
  const stands = await startChatStandIns();
  const home = await freshHome();
  try {
    const { text, pieces } = replyText();
    const main = await seedSession(home, { messages: seededThread() });
    const reference = await seedSession(home, { messages: [{ role: 'user', content: 'q' }, { role: 'assistant', content: text }] });
    await invokeIn(home, 'chat_history_set_workspace', {
      payload: { lastActiveSessionId: main, lastActiveProviderId: 'gateway', tabSessionIds: [main, reference] },
    });
    const chat = await openChat({ home });
    const { page } = chat;
    try {
      await page.waitForFunction((n) => document.querySelectorAll('.qv-chat-bubble').length === n, SHOWN_MESSAGES, { timeout: 30_000 });
      // Let the 200 formatted bubbles settle before the stream starts.
      await page.waitForTimeout(1500);
      const lines = pieces.map((content) => sseText([{ content }]));
      const reply = () => streamReply([...lines, sseText([{ done: true }])]);

      await page.evaluate(([s, e]) => {
        window.__qsStartId = s;
        window.__qsEndId = e;
      }, [START_ID, END_ID]);
      stands.gateway.queue('/v1/chat', reply());
      const watching = page.evaluate(watchStream);
      await page.getByRole('textbox', { name: 'Message' }).fill('Write the long answer.');
      await page.getByRole('textbox', { name: 'Message' }).press('Enter');
      const streamed = await watching;

      stands.gateway.queue('/v1/chat', reply());
      const token = await signInToken(stands.signin.url, chat.account);
      const bare = await page.evaluate(bareStream, { url: `${stands.gateway.url}/v1/chat`, token });

      await page.evaluate(() => document.getElementById(window.__qsEndId)?.removeAttribute('id'));
      const opened = page.evaluate(
        (id) =>
          new Promise((resolve) => {
            const start = performance.now();
            const check = () => (document.getElementById(id) ? resolve(performance.now() - start) : setTimeout(check, 0));
            check();
          }),
        END_ID,
      );
      await page.locator(`.qv-chat-rail-entry[data-session-id="${reference}"] .qv-chat-rail-open`).click();
      const oneRender = await opened;

      const referenceMs = bare + oneRender;
      console.log(`reply: ${text.length.toLocaleString('en')} characters in ${pieces.length.toLocaleString('en')} pieces; ${SHOWN_MESSAGES} messages shown before it`);
      console.log('| figure | value |');
      console.log('|---|---|');
      console.log(`| chat: first piece to last piece on screen | ${fmt(streamed.ms)} |`);
      console.log(`| reference: bare text node, same pieces | ${fmt(bare)} |`);
      console.log(`| reference: one render of the final text (chat opened from the rail) | ${fmt(oneRender)} |`);
      console.log(`| ratio chat / (bare + one render) | ${(streamed.ms / referenceMs).toFixed(2)}x (goal at most 2x) |`);
      console.log(`| longest main-thread task during the stream | ${streamed.longest ? fmt(streamed.longest) : 'none over 50 ms'} (goal at most 100 ms) |`);
      console.log(`| bubbles changed during the stream | ${streamed.touched} (the user message and the reply; goal: no earlier bubble) |`);
      console.log(`| render passes of the streaming bubble | ${streamed.passes} for ${pieces.length} pieces |`);
    } finally {
      await chat.close();
    }
  } finally {
    await rm(home, { recursive: true, force: true });
    await stands.stop();
  }
}

await main();
