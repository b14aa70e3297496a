import { describe, expect, it } from 'vitest';
import { chooserTitle, joinPath, matchesFilter, shownEntries, startOf } from './chooserModel';

const markdown = { name: 'Markdown', extensions: ['md', 'markdown'] };

describe('chooser model', () => {
  it.each([
    { name: 'a.md', filter: markdown, shown: true },
    { name: 'B.MD', filter: markdown, shown: true },
    { name: 'c.markdown', filter: markdown, shown: true },
    { name: 'd.txt', filter: markdown, shown: false },
    { name: 'md', filter: markdown, shown: false },
    { name: '.md', filter: markdown, shown: false },
    { name: 'e.txt', filter: { name: 'All', extensions: ['*'] }, shown: true },
    { name: 'f', filter: null, shown: true },
  ])('$name through $filter.name: $shown', ({ name, filter, shown }) => {
    expect(matchesFilter(name, filter)).toBe(shown);
  });

  it('keeps folders and, where files may be picked, the files the filter passes', () => {
    const listing = {
      path: '/h',
      parent: null,
      roots: ['/h'],
      entries: [
        { name: 'Notes', folder: true },
        { name: 'a.md', folder: false },
        { name: 'b.pdf', folder: false },
      ],
    };
    expect(shownEntries(listing, markdown, true).map((e) => e.name)).toEqual(['Notes', 'a.md']);
    expect(shownEntries(listing, markdown, false).map((e) => e.name)).toEqual(['Notes']);
  });

  it.each([
    { kind: 'save', path: 'Chat.pdf', start: { folder: '', name: 'Chat.pdf' } },
    { kind: 'save', path: '/h/Docs/Chat.pdf', start: { folder: '/h/Docs', name: 'Chat.pdf' } },
    { kind: 'save', path: '/x.pdf', start: { folder: '/', name: 'x.pdf' } },
    { kind: 'open', path: '/h/Docs', start: { folder: '/h/Docs', name: '' } },
    { kind: 'open', path: undefined, start: { folder: '', name: '' } },
    { kind: 'folder', path: 'relative', start: { folder: '', name: '' } },
  ] as const)('$kind at $path', ({ kind, path, start }) => {
    expect(startOf(kind, path)).toEqual(start);
  });

  it('joins and names as the desktop does', () => {
    expect(joinPath('/h', 'a.md')).toBe('/h/a.md');
    expect(joinPath('/', 'a.md')).toBe('/a.md');
    expect(chooserTitle('open', undefined, false)).toBe('Open');
    expect(chooserTitle('open', '', true)).toBe('Select folder');
    expect(chooserTitle('save', undefined, false)).toBe('Save');
    expect(chooserTitle('folder', 'Choose your library', false)).toBe('Choose your library');
  });
});
