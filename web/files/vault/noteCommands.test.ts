import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { fakeShell } = await import('../../shell/testing/fakeShell');
const { importCallBatches, importPastedNotes, IMPORT_CALL_TEXT_BYTES } = await import('./noteCommands');

const file = (fileName: string, content: string) => ({ fileName, content });

describe('a pasted or dropped import goes to the back end in calls of bounded size', () => {
  it.each([
    { what: 'nothing: one call, as before', files: [], limit: 10, groups: [[]] },
    { what: 'all within the limit: one call', files: [file('a', 'aaaa'), file('b', 'bbbbbb')], limit: 10, groups: [['a', 'b']] },
    { what: 'past the limit: the next call', files: [file('a', 'aaaa'), file('b', 'bbbbbbb'), file('c', 'c')], limit: 10, groups: [['a'], ['b', 'c']] },
    {
      what: 'a file larger than the limit: alone',
      files: [file('a', 'a'), file('big', 'x'.repeat(11)), file('c', 'c')],
      limit: 10,
      groups: [['a'], ['big'], ['c']],
    },
    // é is two bytes, 😀 four (two units), a lone surrogate three.
    { what: 'counted in UTF-8 bytes', files: [file('a', 'ééééé'), file('b', '😀'), file('c', '\ud800')], limit: 10, groups: [['a'], ['b', 'c']] },
  ])('$what', ({ files, limit, groups }) => {
    expect(importCallBatches(files, limit).map((g) => g.map((f) => f.fileName))).toEqual(groups);
  });

  beforeEach(() => fakeShell.reset());

  it('writes the groups one after another and answers every path in order', async () => {
    const half = 'x'.repeat(IMPORT_CALL_TEXT_BYTES / 2);
    let n = 0;
    fakeShell.answer('import_pasted_markdown_files', (args) => (args.files as { fileName: string }[]).map((f) => `Inbox/${f.fileName}.md ${++n}`));
    const written = await importPastedNotes('/v', 'Inbox', [file('a', half), file('b', half), file('c', 'c')]);
    expect(written).toEqual(['Inbox/a.md 1', 'Inbox/b.md 2', 'Inbox/c.md 3']);
    expect(fakeShell.calls.map((c) => (c.args.files as { fileName: string }[]).map((f) => f.fileName))).toEqual([['a', 'b'], ['c']]);
    expect(fakeShell.calls.every((c) => c.cmd === 'import_pasted_markdown_files' && c.args.vaultRoot === '/v' && c.args.destParentRelative === 'Inbox')).toBe(
      true,
    );
  });
});
