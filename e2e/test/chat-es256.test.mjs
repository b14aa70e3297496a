// A session whose token is signed with ES256, refused by the gateway even after it was renewed:
// the chat says so in one plain sentence, naming nothing of the gateway or the token, and offers
// the way out, which signs the user out so that they can sign in again.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { CHAT, errorLine, eventually, screenshot, send, threadOf, useChatStandIns, withChat } from '../lib/chatPage.mjs';
import { clickVisible } from '../lib/visibleClick.mjs';

const stands = useChatStandIns({ algorithm: 'ES256' });

describe('an ES256 session', () => {
  test('a 401 from the gateway after the renewal gives a plain sentence and Sign out', async () => {
    await withChat({}, async ({ page }) => {
      // The sign-in service still knows the session, so it is renewed once and the message sent again.
      for (let i = 0; i < 2; i++) stands.gateway.queue(CHAT, { status: 401, body: { message: 'jwt verification failed' } });
      await send(page, 'hello');
      await errorLine(page).waitFor();
      const line = errorLine(page);
      assert.equal(await line.textContent(), 'The AI service did not accept your sign-in. Sign out, then sign in again to chat.Sign out');
      assert.deepEqual(
        stands.gateway.requestsTo(CHAT).map((r) => r.token),
        ['valid', 'valid'],
      );
      await eventually(async () => assert.deepEqual(await threadOf(page), [{ role: 'user', text: 'hello' }]), 'no empty reply');
      for (const theme of ['first', 'second']) {
        if (theme === 'second') await clickVisible(page.locator('button.theme-toggle'));
        for (const size of [
          { width: 800, height: 600 },
          { width: 1280, height: 800 },
        ]) {
          await page.setViewportSize(size);
          await screenshot(page, `session-refused-${theme}-theme-${size.width}`);
        }
      }
      await clickVisible(line.getByRole('button', { name: 'Sign out' }));
      await page.getByRole('button', { name: 'Sign in to use AI chat' }).waitFor();
    });
  });
});
