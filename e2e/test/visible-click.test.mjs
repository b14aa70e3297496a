// The shared click helper against a page that moves under the pointer: a banner comes in above
// the button just after the helper has looked at it, as the failed update check's banner does in
// the chat, and the press still lands on the button and not on what took its place.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { launchBrowser } from '../lib/browser.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const PAGE = `<!doctype html><body style="margin:0">
<div id="top"></div>
<button id="target" style="display:block;width:200px;height:40px">Open menu</button>
<button id="below" style="display:block;width:200px;height:40px">Something else</button>
<script>
  window.pressed = [];
  for (const b of document.querySelectorAll('button')) b.addEventListener('click', () => window.pressed.push(b.id));
  // The banner comes in on the first look at the button's place, before the press.
  let shown = false;
  const look = Element.prototype.getBoundingClientRect;
  document.getElementById('target').getBoundingClientRect = function () {
    const box = look.call(this);
    if (!shown) {
      shown = true;
      requestAnimationFrame(() => { document.getElementById('top').style.height = '40px'; });
    }
    return box;
  };
</script></body>`;

describe('clicking what a person can see', () => {
  test('a press waits for the element to hold still, so a banner coming in above does not take it', async () => {
    const browser = await launchBrowser();
    try {
      const page = await browser.context.newPage();
      await page.setContent(PAGE);
      await clickVisible(page.locator('#target'));
      assert.deepEqual(await page.evaluate(() => window.pressed), ['target']);
    } finally {
      await browser.close();
    }
  });
});
