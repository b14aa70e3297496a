import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Content, ContentText, TDocumentDefinitions } from 'pdfmake/interfaces';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buildNotePdfDocument } from './buildNotePdfDocument';
import { pdfFileStem } from './pdfFileStem';
import { CODE_FONT } from './pdfFontNames';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
const renderPdfBytes = vi.fn();
vi.mock('./pdfRenderer', async (original) => ({
  ...(await original<typeof import('./pdfRenderer')>()),
  renderPdfBytes: (doc: TDocumentDefinitions) => renderPdfBytes(doc),
}));
const { exportNoteAsPdf } = await import('./exportNoteAsPdf');

const TITLE = { text: 'T', style: 'h1', margin: [0, 0, 0, 12] };
// The note's own blocks, without the file's name printed above them.
const blocks = (markdown: string) => (buildNotePdfDocument(markdown, 'T').content as Content[]).filter((c) => JSON.stringify(c) !== JSON.stringify(TITLE));

describe('pdfFileStem', () => {
  it.each([
    { stem: 'Q1: plan/draft?', out: 'Q1- plan-draft-' },
    { stem: '???', out: '---' },
    { stem: '', out: 'note' },
    { stem: '   \t ', out: 'note' },
    { stem: ' a \\ b | c * d % e "f" <g> ', out: 'a - b - c - d - e -f- -g-' },
    { stem: 'line\none\ttwo', out: 'line one two' },
    { stem: 'x'.repeat(130), out: 'x'.repeat(120) },
  ])('"$stem"', ({ stem, out }) => {
    expect(pdfFileStem(stem)).toBe(out);
  });
});

describe('buildNotePdfDocument', () => {
  it('sets up an A4 page, the title, the creator and the footer', () => {
    const doc = buildNotePdfDocument('text', 'My note');
    expect([doc.pageSize, doc.pageOrientation, doc.pageMargins, doc.info]).toEqual([
      'A4',
      'portrait',
      [54, 54, 54, 54],
      { title: 'My note', creator: 'Quillstack' },
    ]);
    expect(doc.defaultStyle).toEqual({ font: 'Roboto', fontSize: 11, color: '#27272a', lineHeight: 1.35 });
    // Code keeps its columns in the monospace face the generator is given.
    expect([doc.styles?.codeBlock?.font, doc.styles?.codespan?.font]).toEqual([CODE_FONT, CODE_FONT]);
    expect((doc.content as Content[])[0]).toEqual({ text: 'My note', style: 'h1', margin: [0, 0, 0, 12] });
    const footer = doc.footer as (page: number, count: number) => ContentText;
    expect(footer(1, 2)).toEqual({ text: 'Page 1 of 2', alignment: 'center', fontSize: 9, color: '#71717a', margin: [0, 8, 0, 0] });
  });

  it.each([
    { markdown: 'text', first: 'T' },
    { markdown: '# Intro\ntext', first: 'Intro' },
    { markdown: '\n\n## Sub\n\ntext', first: 'Sub' },
    { markdown: '> # Quoted', first: 'T' },
    { markdown: '', first: 'T' },
  ])('the file name heads the page only when the note does not open with a heading: $markdown', ({ markdown, first }) => {
    expect(((buildNotePdfDocument(markdown, 'T').content as Content[])[0] as ContentText).text).toBe(first);
  });

  it.each([
    { markdown: '# Intro\ntext\n# Part two', breaks: [false, true] },
    { markdown: 'text\n\n# Intro', breaks: [false] },
    { markdown: '## Sub\n\n# One\n\n# Two', breaks: [false, true, true] },
    { markdown: '> # Quoted\n\n# After', breaks: [false] },
  ])('a level-1 heading after the first heading starts a page: $markdown', ({ markdown, breaks }) => {
    const headings = blocks(markdown).filter((b) => /^h\d$/.test(String((b as ContentText).style)));
    expect(headings.map((h) => (h as ContentText).pageBreak === 'before')).toEqual(breaks);
  });

  it('headings take their level and their plain text', () => {
    expect(blocks('####### seven\n\n###### *six* `c` [l](https://x.y) ![img](a.png)')).toEqual([
      { text: '####### seven', style: 'paragraph' },
      { text: 'six c l ', style: 'h6' },
    ]);
  });

  it.each([
    { name: 'plain text', md: 'Hello world', out: { text: 'Hello world', style: 'paragraph' } },
    { name: 'escaped character', md: 'a \\* b', out: { text: [{ text: 'a ' }, { text: '*' }, { text: ' b' }], style: 'paragraph' } },
    { name: 'lone link loses its colour', md: '[**site**](https://x.y)', out: { text: 'site', bold: true, link: 'https://x.y', style: 'paragraph' } },
    { name: 'lone code span loses its look', md: '`x = 1`', out: { text: 'x = 1', style: 'paragraph' } },
    { name: 'link without text shows its target', md: '[](https://x.y)', out: { text: 'https://x.y', link: 'https://x.y', style: 'paragraph' } },
    { name: 'unsafe link target is plain text', md: '[run](javascript:alert(1))', out: { text: 'run', style: 'paragraph' } },
    {
      name: 'several runs keep their styles',
      md: 'a **b** *c* ~~d~~ `e` [f](https://x.y)',
      out: {
        text: [
          { text: 'a ' },
          { text: 'b', bold: true },
          { text: ' ' },
          { text: 'c', italics: true },
          { text: ' ' },
          { text: 'd', decoration: 'lineThrough' },
          { text: ' ' },
          { text: 'e', style: 'codespan' },
          { text: ' ' },
          { text: 'f', link: 'https://x.y', style: 'link' },
        ],
        style: 'paragraph',
      },
    },
    { name: 'hard break', md: 'one  \ntwo', out: { text: [{ text: 'one' }, { text: '\n' }, { text: 'two' }], style: 'paragraph' } },
    { name: 'soft break is no break', md: 'one\ntwo', out: { text: 'one\ntwo', style: 'paragraph' } },
  ])('paragraph: $name', ({ md, out }) => {
    expect(blocks(md)).toEqual([out]);
  });

  it('lists number from 1, nest, and draw no task box', () => {
    expect(blocks('3. first\n4. **second**\n   - inner\n\n- [x] task\n- plain')).toEqual([
      {
        ol: [
          { text: 'first', style: 'paragraph' },
          {
            stack: [
              { text: 'second', bold: true, style: 'paragraph' },
              { ul: [{ text: 'inner', style: 'paragraph' }], style: 'list' },
            ],
          },
        ],
        style: 'list',
      },
      {
        ul: [
          { text: 'task', style: 'paragraph' },
          { text: 'plain', style: 'paragraph' },
        ],
        style: 'list',
      },
    ]);
    expect(blocks('- [link](https://x.y)')).toEqual([{ ul: [{ text: 'link', link: 'https://x.y', style: 'link' }], style: 'list' }]);
  });

  it('a loose item yields each of its paragraphs', () => {
    expect(blocks('- one\n\n  two\n\n- three')).toEqual([
      {
        ul: [
          {
            stack: [
              { text: 'one', style: 'paragraph' },
              { text: 'two', style: 'paragraph' },
            ],
          },
          { text: 'three', style: 'paragraph' },
        ],
        style: 'list',
      },
    ]);
  });

  it('tables get equal columns, a header row and lines between rows only', () => {
    const [table] = blocks('| A | *B* |\n|---|---|\n| 1 | `2` |\n| 3 |');
    expect(table).toEqual({
      table: {
        headerRows: 1,
        widths: ['*', '*'],
        body: [
          [
            { text: 'A', style: 'tableHeader' },
            { text: 'B', style: 'tableHeader' },
          ],
          [
            { text: '1', style: 'paragraph' },
            { text: '2', style: 'paragraph' },
          ],
          [
            { text: '3', style: 'paragraph' },
            { text: '', style: 'paragraph' },
          ],
        ],
      },
      layout: 'lightHorizontalLines',
      margin: [0, 6, 0, 10],
    });
  });

  it('code, quotations and rules', () => {
    expect(blocks('```js\n  indented\n\n```\n\n>\n\n> quoted\n\n---')).toEqual([
      { text: '  indented\n', style: 'codeBlock' },
      { stack: [{ text: '', style: 'paragraph' }], style: 'blockquote' },
      { stack: [{ text: 'quoted', style: 'paragraph' }], style: 'blockquote' },
      {
        canvas: [{ type: 'line', x1: 0, y1: 0, x2: 468, y2: 0, lineWidth: 0.5, lineColor: '#e4e4e7' }],
        margin: [0, 10, 0, 10],
      },
    ]);
  });

  it.each(['', '   \n\n', '<!-- only a comment -->', '[ref]: https://x.y'])('"%s" is an empty note', (md) => {
    expect(blocks(md)).toEqual([{ text: '(Empty note)', italics: true, color: '#a1a1aa', style: 'paragraph' }]);
  });
});

describe('exportNoteAsPdf', () => {
  beforeEach(() => {
    fakeShell.reset();
    renderPdfBytes.mockReset();
    renderPdfBytes.mockResolvedValue(new Uint8Array([37, 80, 68, 70]));
  });

  it('asks for a path, builds the document from the trimmed text and writes its bytes', async () => {
    fakeShell.answer('plugin:dialog|save', () => '/out/x.pdf');
    expect(await exportNoteAsPdf('  # Hi  \n', 'Q1: plan')).toEqual({ ok: true, path: '/out/x.pdf' });
    expect(fakeShell.calls).toEqual([
      {
        cmd: 'plugin:dialog|save',
        args: { options: { title: 'Save exported PDF', defaultPath: 'Q1- plan.pdf', filters: [{ name: 'PDF', extensions: ['pdf'] }] } },
      },
      { cmd: 'plugin:fs|write_file', args: { path: '/out/x.pdf', data: 'JVBERg==' } },
    ]);
    expect(renderPdfBytes.mock.calls[0][0].info).toEqual({ title: 'Q1- plan', creator: 'Quillstack' });
  });

  it.each([
    { name: 'blank text', md: ' \n ', save: () => '/x.pdf', result: { ok: false, reason: 'error', detail: 'Nothing to export.' }, calls: [] },
    { name: 'cancelled dialog', md: 'x', save: () => null, result: { ok: false, reason: 'cancelled' }, calls: ['plugin:dialog|save'] },
    {
      name: 'failed dialog',
      md: 'x',
      save: () => Promise.reject('no dialog'),
      result: { ok: false, reason: 'error', detail: 'no dialog' },
      calls: ['plugin:dialog|save'],
    },
  ])('$name', async ({ md, save, result, calls }) => {
    fakeShell.answer('plugin:dialog|save', save);
    expect(await exportNoteAsPdf(md, 'n')).toEqual(result);
    expect(fakeShell.commands()).toEqual(calls);
  });

  it('a failed build or write becomes an error result', async () => {
    fakeShell.answer('plugin:dialog|save', () => '/x.pdf');
    renderPdfBytes.mockRejectedValueOnce(new Error('font missing'));
    expect(await exportNoteAsPdf('x', 'n')).toEqual({ ok: false, reason: 'error', detail: 'font missing' });
    fakeShell.answer('plugin:fs|write_file', () => Promise.reject('Not allowed to write to /x.pdf'));
    expect(await exportNoteAsPdf('x', 'n')).toEqual({ ok: false, reason: 'error', detail: 'Not allowed to write to /x.pdf' });
  });
});
