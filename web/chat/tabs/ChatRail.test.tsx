import { describe, expect, it } from 'vitest';
import { renderInDocument } from '../../shell/testing/renderInDocument';
import { formatRailTime } from '../core/chatSessionModel';
import { ChatRail } from './ChatRail';

const entry = (id: string, times: { createdAt: number; updatedAt: number; lastMessageAt?: number | null }) => ({
  id,
  providerId: 'gateway',
  model: 'research',
  titlePreview: id,
  firstUserPreview: null,
  status: 'open',
  tabOrder: 0,
  lastMessageAt: null,
  ...times,
});

describe('the open-chats rail', () => {
  it('shows each chat with the time of its last message, or of its start when it has none', async () => {
    const hour = 3_600_000;
    const start = Date.UTC(2026, 0, 5, 9, 0);
    const entries = [
      // Opened and its settings changed since its last message: those moved only updatedAt.
      entry('talked', { createdAt: start, lastMessageAt: start + hour, updatedAt: start + 5 * hour }),
      entry('empty', { createdAt: start + 2 * hour, lastMessageAt: null, updatedAt: start + 6 * hour }),
    ];
    const m = await renderInDocument(
      <ChatRail
        open
        entries={entries}
        listedCount={2}
        activeId="talked"
        generatingIds={new Set()}
        disabled={false}
        onToggle={() => undefined}
        onOpen={() => undefined}
        onClose={() => undefined}
      />,
    );
    const metas = [...m.container.querySelectorAll('.qv-chat-rail-meta')].map((el) => el.textContent);
    expect(metas).toEqual([`Research (deeper) · ${formatRailTime(start + hour)}`, `Research (deeper) · ${formatRailTime(start + 2 * hour)}`]);
    await m.unmount();
  });
});
