import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ReadChatContextFilesResult } from '../context/contextFiles';

const read = vi.hoisted(() => ({ result: { ok: true, files: [] } as ReadChatContextFilesResult, asked: [] as unknown[] }));
vi.mock('../context/contextFiles', () => ({
  readChatContextFiles: async (request: unknown) => {
    read.asked.push(request);
    return read.result;
  },
}));

const { contextForSend, contextPicker } = await import('./sendContext');
const { props } = await import('../testing/mountChatHooks');

const note = (title: string, content: string) => ({ title, content, category: 'notes' });

describe('the notes a send carries', () => {
  beforeEach(() => {
    localStorage.clear();
    read.asked = [];
  });

  it('announces a cap once for each choice, over sends under the cap in between', () => {
    localStorage.setItem('quillstack.chatMaxContextFiles', '2');
    const toasts: string[] = [];
    const onContextCapToast = (text: string) => void toasts.push(text);
    const over = props({ vaultRoot: '/v', rankedContextPaths: ['a', 'b', 'c'], rankedContextScores: { a: 0.1, b: 0.9, c: 0.5 }, onContextCapToast });
    const under = props({ vaultRoot: '/v', rankedContextPaths: ['a'], onContextCapToast });
    const pick = contextPicker();
    const sent = [pick(over), pick(under), pick(over)];
    expect(sent).toEqual([['b', 'c'], ['a'], ['b', 'c']]);
    expect(toasts).toEqual(['Using the 2 strongest-ranked of 3 selected files as vault context.']);
    // Each workspace's picker remembers only its own announcements.
    contextPicker()(over);
    expect(toasts).toHaveLength(2);
  });

  it.each([
    {
      name: 'attached notes without a vault',
      vaultRoot: null,
      ranked: ['a.md'],
      paths: [],
      got: { failed: 'Choose a library folder in Settings before sending with vault context.' },
    },
    { name: 'no vault and no notes', vaultRoot: null, ranked: [], paths: [], got: {} },
    { name: 'a vault and no notes picked', vaultRoot: '/v', ranked: ['a.md'], paths: [], got: {} },
  ])('reads nothing for $name', async ({ vaultRoot, ranked, paths, got }) => {
    expect(await contextForSend(props({ vaultRoot, rankedContextPaths: ranked }), paths)).toEqual(got);
    expect(read.asked).toEqual([]);
  });

  it.each<{ name: string; result: ReadChatContextFilesResult; got: object }>([
    { name: 'keeps the notes with text', result: { ok: true, files: [note('a', 'text'), note('b', ' \n')] }, got: { files: [note('a', 'text')] } },
    { name: 'carries none when every note is blank', result: { ok: true, files: [note('b', '  ')] }, got: {} },
    { name: 'says why a read failed', result: { ok: false, message: 'a.md is too large' }, got: { failed: 'a.md is too large' } },
  ])('$name', async ({ result, got }) => {
    read.result = result;
    expect(await contextForSend(props({ vaultRoot: '/v', rankedContextPaths: ['a.md', 'b.md'] }), ['a.md', 'b.md'])).toEqual(got);
    expect(read.asked).toEqual([{ vaultRoot: '/v', relativePaths: ['a.md', 'b.md'] }]);
  });
});
