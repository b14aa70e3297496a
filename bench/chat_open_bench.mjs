// Opening a stored chat of 200 formatted messages from the rail, in Chromium through the loopback
// host, beside the same text rendered once in the same page: marked's parse of all 200 messages
// into one element's innerHTML, until the next frame. Each repeat opens a chat of its own, none of
// whose messages was drawn before in the page. Needs the e2e build (see bench/README.md); it runs
// in a network namespace of its own, since the stand-ins use fixed loopback ports.
//   node bench/chat_open_bench.mjs [REPEATS]
import { rm } from 'node:fs/promises';
import { freshHome, invokeIn, openChat, seedSession, startChatStandIns } from '../e2e/lib/chatPage.mjs';
import { previewScript } from '../e2e/lib/pageBundle.mjs';
import { runInOwnNetwork } from './own_network.mjs';

runInOwnNetwork();

const REPEATS = Number(process.argv[2] ?? 3);
const MESSAGES = 200;

function seededThread(tag) {
  return Array.from({ length: MESSAGES }, (_, i) =>
    i % 2 === 0
      ? { role: 'user', content: `Question ${tag}${i}: how does part ${i} work?` }
      : {
          role: 'assistant',
          content: `### Answer ${tag}${i}\n\nIt works like this:\n\n- step one for ${i}\n- step two with **emphasis** and a [link](https://example.org/${tag}${i})\n\n\`\`\`\ncode ${tag}${i}\n\`\`\`\n`,
        },
  );
}

/**
 * Clicks the chat's rail entry and resolves with the times until its newest message is drawn
 * (its heading is in the document) and until every message is (all bubbles and all headings).
 */
async function openFromRail(page, sessionId, tag) {
  const timing = page.evaluate(
    ([newestId, messages]) =>
      new Promise((resolve) => {
        const start = performance.now();
        let newest = null;
        const longTasks = [];
        const tasks = new PerformanceObserver((entries) => {
          for (const e of entries.getEntries()) longTasks.push(e.duration);
        });
        tasks.observe({ type: 'longtask' });
        const poll = () => {
          const now = performance.now();
          if (newest === null && document.getElementById(newestId)) newest = now - start;
          const list = document.querySelector('.qv-chat-messages');
          const all =
            list &&
            list.querySelectorAll('.qv-chat-bubble').length === messages &&
            list.querySelectorAll('h3').length === messages / 2;
          if (newest !== null && all) {
            const every = now - start;
            // Long tasks are reported a little after they end.
            setTimeout(() => {
              tasks.disconnect();
              resolve({ newest, every, longest: longTasks.length ? Math.max(...longTasks) : 0 });
            }, 200);
            return;
          }
          setTimeout(poll, 0);
        };
        poll();
      }),
    [`answer-${tag}${MESSAGES - 1}`, MESSAGES],
  );
  await page.locator(`.qv-chat-rail-entry[data-session-id="${sessionId}"] .qv-chat-rail-open`).click();
  return timing;
}

/** The chat's whole text through marked into one element, until the next frame. */
function markedOnce(markdown) {
  const h = window.__quillstackPreview;
  const box = document.createElement('div');
  box.className = 'markdown-preview';
  box.style.cssText = 'position:fixed;left:0;top:0;width:700px;height:600px;overflow:auto;background:#fff;z-index:99999';
  document.body.append(box);
  return new Promise((resolve) => {
    const start = performance.now();
    box.innerHTML = h.marked.parse(markdown, { gfm: true });
    requestAnimationFrame(() =>
      setTimeout(() => {
        const ms = performance.now() - start;
        box.remove();
        resolve(ms);
      }, 0),
    );
  });
}

const fmt = (ms) => ms.toFixed(1);

async function main() {
  const stands = await startChatStandIns();
  const home = await freshHome();
  try {
    const small = await seedSession(home, { messages: [{ role: 'user', content: 'hello' }, { role: 'assistant', content: '**hi**' }] });
    const tags = Array.from({ length: REPEATS }, (_, r) => `r${r}x`);
    const long = [];
    for (const tag of tags) long.push(await seedSession(home, { messages: seededThread(tag) }));
    await invokeIn(home, 'chat_history_set_workspace', {
      payload: { lastActiveSessionId: small, lastActiveProviderId: 'gateway', tabSessionIds: [small, ...long] },
    });
    const chat = await openChat({ home });
    const { page } = chat;
    try {
      await page.evaluate(await previewScript());
      // The small chat draws a formatted message first, so the preview's code is loaded.
      await page.locator('.qv-chat-bubble strong').first().waitFor({ timeout: 30_000 });
      console.log(`${MESSAGES} formatted messages per chat, ${REPEATS} repeats, each on a chat not drawn before`);
      console.log('| repeat | newest message drawn ms | every message drawn ms | marked + innerHTML + next frame ms | ratio newest | ratio every | longest task ms |');
      console.log('|---|---|---|---|---|---|---|');
      const ratios = [];
      for (const [r, tag] of tags.entries()) {
        const text = seededThread(tag).map((m) => m.content).join('\n\n');
        const reference = await page.evaluate(markedOnce, text);
        const opened = await openFromRail(page, long[r], tag);
        ratios.push(opened.newest / reference);
        console.log(
          `| ${r + 1} | ${fmt(opened.newest)} | ${fmt(opened.every)} | ${fmt(reference)} | ${(opened.newest / reference).toFixed(2)}x | ${(opened.every / reference).toFixed(2)}x | ${opened.longest ? fmt(opened.longest) : 'none over 50'} |`,
        );
        // Back to the small chat, so the next repeat is a switch as this one was.
        await page.locator(`.qv-chat-rail-entry[data-session-id="${small}"] .qv-chat-rail-open`).click();
        await page.waitForFunction(() => document.querySelectorAll('.qv-chat-bubble').length === 2);
      }
      console.log(`ratio (newest message drawn) over the repeats: ${Math.min(...ratios).toFixed(2)}x to ${Math.max(...ratios).toFixed(2)}x (goal at most 3x)`);
    } finally {
      await chat.close();
    }
  } finally {
    await rm(home, { recursive: true, force: true });
    await stands.stop();
  }
}

await main();
