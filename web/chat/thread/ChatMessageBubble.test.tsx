import { describe, expect, it, vi } from 'vitest';

vi.mock('../../files/pdf/exportNoteAsPdf', () => ({ exportNoteAsPdf: vi.fn() }));

const { ChatMessageBubble } = await import('./ChatMessageBubble');
const { renderInDocument } = await import('../../shell/testing/renderInDocument');

describe('the first formatted message after start', () => {
  it('shows its text while the formatting code loads, then the formatted text', async () => {
    const mounted = await renderInDocument(
      <ChatMessageBubble
        messageKey="0-assistant"
        role="assistant"
        content="The **first** reply of the day."
        showTypingPlaceholder={false}
        reasoningStreaming={false}
        renderMarkdown
      />,
    );
    const body = mounted.container.querySelector('.qv-chat-bubble-body')!;
    // Nothing in this file has loaded the formatting code before this first draw.
    expect(body.querySelector('.markdown-preview')).toBeNull();
    expect(body.textContent).toBe('The **first** reply of the day.');
    await vi.waitFor(() => expect(body.querySelector('.markdown-preview strong')?.textContent).toBe('first'), { timeout: 20_000 });
    await mounted.unmount();
  });
});

describe('an unfinished reply', () => {
  it.each([
    ['stopped', 'Stopped — the reply is not complete.'],
    ['cut', 'Cut off — the reply is not complete.'],
    [undefined, null],
  ] as const)('marked %s says so under its text', async (unfinished, mark) => {
    const mounted = await renderInDocument(
      <ChatMessageBubble
        messageKey="1-assistant"
        role="assistant"
        content="Half an"
        unfinished={unfinished}
        showTypingPlaceholder={false}
        reasoningStreaming={false}
        renderMarkdown={false}
      />,
    );
    expect(mounted.container.querySelector('.qv-chat-unfinished')?.textContent ?? null).toBe(mark);
    await mounted.unmount();
  });
});
