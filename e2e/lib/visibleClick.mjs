// Clicks only what a person could click: the element must be on screen, and at its centre it
// must be the topmost thing (itself or one of its children), with no box scrolled to reveal it.
// Playwright's own click scrolls every scrolling ancestor first, which hides menus clipped by a
// scroll box and controls covered by another layer; these helpers refuse such a click instead.
import assert from 'node:assert/strict';

/** Where the element's centre is, and what a pointer there would hit; no scrolling happens. */
export async function hitAtCentre(locator) {
  const handle = await locator.elementHandle({ timeout: 10_000 });
  assert.ok(handle, 'no element to click');
  try {
    return await handle.evaluate((el) => {
      const r = el.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const inWindow = r.width > 0 && r.height > 0 && x >= 0 && y >= 0 && x < innerWidth && y < innerHeight;
      const top = inWindow ? document.elementFromPoint(x, y) : null;
      const describe = (n) =>
        n ? `${n.tagName.toLowerCase()}${n.id ? `#${n.id}` : ''}${n.className && typeof n.className === 'string' ? `.${n.className.trim().split(/\s+/).join('.')}` : ''}` : 'nothing';
      return {
        x,
        y,
        inWindow,
        topmost: !!top && (top === el || el.contains(top)),
        hit: describe(top),
        rect: { left: r.left, top: r.top, width: r.width, height: r.height },
      };
    });
  } finally {
    await handle.dispose();
  }
}

/** Waits (up to `timeout`) until the element is visible and topmost at its centre; throws otherwise. */
export async function expectClickable(locator, { timeout = 10_000 } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    await locator.waitFor({ state: 'visible', timeout: Math.max(1, deadline - Date.now()) });
    last = await hitAtCentre(locator);
    if (last.inWindow && last.topmost) return last;
    if (Date.now() > deadline) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  assert.fail(
    `not clickable by a person: centre (${last.x.toFixed(0)}, ${last.y.toFixed(0)}) ` +
      `${last.inWindow ? `is covered by ${last.hit}` : 'is outside the window'}; rect ${JSON.stringify(last.rect)}`,
  );
}

/** Clicks the element at its centre with the real mouse, after checking a person could. */
export async function clickVisible(locator, { button = 'left', clickCount = 1, timeout } = {}) {
  const at = await expectClickable(locator, { timeout });
  await locator.page().mouse.click(at.x, at.y, { button, clickCount });
}
