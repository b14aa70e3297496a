// Streaming a long formatted reply into a chat that already shows 200 messages, in Chromium
// through the loopback host and the stand-in gateway, beside two references measured in the same
// run: the same pieces appended to a bare text node, and one render of the final text. Needs the
// e2e build (see bench/README.md); it runs in a network namespace of its own, since the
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
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const PIECES = 2000;
const PIECE_CHARS = 20;
const SHOWN_MESSAGES = 200;
const START_ID = 'zzz-start-marker';
const END_ID = 'zzz-end-marker';

/**
 * A 40,000-character Markdown reply, whose first piece opens with one heading and whose last
 * closes with another. Every section is numbered after `tag`, so no two blocks of a reply are
 * alike and nothing of one reply is cached from another with a different tag.
 */
function replyText(tag) {
  const first = `# ${START_ID}\n\n`;
  const last = `\n\n## ${END_ID}`;
  const section = (n) =>
    [
      `## Section heading ${tag}${n}\n\n`,
      `Some **bold** words and \`code\` in sentence ${tag}${n} that keeps going for a while. `,
      `- a list item with a [link](https://example.org/${tag}${n})\n`,
      `1. a numbered step ${n}\n`,
      `\`\`\`js\nconst x = ${n};\n\`\`\`\n\n`,
      `| a | b |\n|---|---|\n| ${n} | ${tag} |\n\n`,
    ].join('');
  let middle = '';
  const middleChars = PIECES * PIECE_CHARS - first.length - last.length;
  for (let n = 0; middle.length < middleChars; n++) middle += section(n);
  const text = first + middle.slice(0, middleChars) + last;
  const pieces = [];
  for (let i = 0; i < text.length; i += PIECE_CHARS) pieces.push(text.slice(i, i + PIECE_CHARS));
  return { text, pieces };
}

function seededThread(tag) {
  const messages = [];
  for (let i = 0; i < SHOWN_MESSAGES; i++) {
    const role = i % 2 === 0 ? 'user' : 'assistant';
    const content =
      role === 'user'
        ? `Question ${tag}${i}: how does part ${i} work?`
        : `### Answer ${tag}${i}\n\nIt works like this:\n\n- step one for ${i}\n- step two with **emphasis**\n\n\`\`\`\ncode ${tag}${i}\n\`\`\`\n`;
    messages.push({ role, content });
  }
  return messages;
}

/** Runs `act` in the page and resolves with its result and the longest task seen meanwhile. */
async function withLongTasks(page, act) {
  await page.evaluate(() => {
    window.__qsLongTasks = [];
    window.__qsTaskObserver = new PerformanceObserver((entries) => {
      for (const e of entries.getEntries()) window.__qsLongTasks.push(e.duration);
    });
    window.__qsTaskObserver.observe({ type: 'longtask' });
  });
  const result = await act();
  // Tasks are reported a little after they end.
  await page.waitForTimeout(200);
  const longest = await page.evaluate(() => {
    window.__qsTaskObserver.disconnect();
    return window.__qsLongTasks.length ? Math.max(...window.__qsLongTasks) : 0;
  });
  return { result, longest };
}

/** Opens a chat from the rail and resolves with the time until `done` holds in the page. */
function openFromRail(page, sessionId, done, arg) {
  const opened = page.evaluate(
    ([source, value]) =>
      new Promise((resolve) => {
        const check = new Function('value', `return (${source})(value)`);
        const start = performance.now();
        const poll = () => (check(value) ? resolve(performance.now() - start) : setTimeout(poll, 0));
        poll();
      }),
    [done.toString(), arg],
  );
  return page
    .locator(`.qv-chat-rail-entry[data-session-id="${sessionId}"] .qv-chat-rail-open`)
    .click()
    .then(() => opened);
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
    const { text, pieces } = replyText('s');
    const main = await seedSession(home, { messages: seededThread('m') });
    const reference = await seedSession(home, { messages: [{ role: 'user', content: 'q' }, { role: 'assistant', content: replyText('r').text }] });
    const other = await seedSession(home, { messages: seededThread('o') });
    await invokeIn(home, 'chat_history_set_workspace', {
      payload: { lastActiveSessionId: main, lastActiveProviderId: 'gateway', tabSessionIds: [main, reference, other] },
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
      const oneRender = await withLongTasks(page, () => openFromRail(page, reference, (id) => document.getElementById(id), END_ID));

      // A stored chat of 200 formatted messages, none of them shown before in this page.
      const lastAnswer = `answer-o${SHOWN_MESSAGES - 1}`;
      const openOther = await withLongTasks(page, () => openFromRail(page, other, (id) => document.getElementById(id), lastAnswer));

      const referenceMs = bare + oneRender.result;
      console.log(`reply: ${text.length.toLocaleString('en')} characters in ${pieces.length.toLocaleString('en')} pieces; ${SHOWN_MESSAGES} messages shown before it`);
      console.log('| figure | value |');
      console.log('|---|---|');
      console.log(`| chat: first piece to last piece on screen | ${fmt(streamed.ms)} |`);
      console.log(`| reference: bare text node, same pieces | ${fmt(bare)} |`);
      console.log(`| reference: one render of a reply of the same size and form (chat opened from the rail) | ${fmt(oneRender.result)} |`);
      console.log(`| ratio chat / (bare + one render) | ${(streamed.ms / referenceMs).toFixed(2)}x (goal at most 2x) |`);
      console.log(`| longest main-thread task during the stream | ${streamed.longest ? fmt(streamed.longest) : 'none over 50 ms'} (goal at most 100 ms) |`);
      console.log(`| bubbles changed during the stream | ${streamed.touched} (the user message and the reply; goal: no earlier bubble) |`);
      console.log(`| render passes of the streaming bubble | ${streamed.passes} for ${pieces.length} pieces |`);
      console.log(`| longest main-thread task while that reply is drawn | ${oneRender.longest ? fmt(oneRender.longest) : 'none over 50 ms'} |`);
      console.log(`| opening a stored chat of ${SHOWN_MESSAGES} formatted messages: until the last is drawn | ${fmt(openOther.result)} |`);
      console.log(`| longest main-thread task while it opens | ${openOther.longest ? fmt(openOther.longest) : 'none over 50 ms'} |`);
    } finally {
      await chat.close();
    }
  } finally {
    await rm(home, { recursive: true, force: true });
    await stands.stop();
  }
}

await main();
