import { afterEach, describe, expect, it, vi } from 'vitest';

// Each case gets the module afresh, so the converter is not in yet.
async function freshModule() {
  vi.resetModules();
  return import('./lazyPasteAsMarkdown');
}

describe('the editor paste before and after its converter is in', () => {
  afterEach(() => {
    vi.doUnmock('./pasteAsMarkdown');
  });

  it.each([
    ['no HTML', '', 'plain words'],
    ['blank HTML', '  ', 'plain words'],
    ['plain text that already reads as Markdown', '<p><b>x</b></p>', '# Title'],
  ])('pastes as usual with %s', async (_case, html, plain) => {
    const { pasteAsMarkdownSoon } = await freshModule();
    expect(pasteAsMarkdownSoon(html, plain)).toBeNull();
  });

  it('waits for the converter on the first paste, then converts at once', async () => {
    const { pasteAsMarkdownSoon } = await freshModule();
    const first = pasteAsMarkdownSoon('<p><b>bold</b> words</p>', 'bold words');
    expect(first).toBeInstanceOf(Promise);
    expect(await first).toBe('**bold** words');
    expect(pasteAsMarkdownSoon('<p><i>x</i></p>', 'x')).toBe('_x_');
  });

  it('inserts the plain text when the HTML converts to nothing', async () => {
    const { pasteAsMarkdownSoon } = await freshModule();
    expect(await pasteAsMarkdownSoon('<span></span>', 'the plain text')).toBe('the plain text');
  });

  it('inserts the plain text when the converter cannot be loaded, and tries again on the next paste', async () => {
    vi.doMock('./pasteAsMarkdown', () => {
      throw new Error('file missing');
    });
    const { pasteAsMarkdownSoon } = await freshModule();
    expect(await pasteAsMarkdownSoon('<p><b>bold</b></p>', 'bold')).toBe('bold');
    vi.doUnmock('./pasteAsMarkdown');
    expect(await pasteAsMarkdownSoon('<p><b>bold</b></p>', 'bold')).toBe('**bold**');
  });
});
