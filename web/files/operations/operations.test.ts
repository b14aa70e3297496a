import { describe, expect, it } from 'vitest';
import { planDrop, importedMarkdownStatus, pastedMarkdownStatus, textImportTitle } from './importPlans';
import { autoScrollStep, dropDestination, dropTargetAt, dragHasStarted, DROP_TARGET_ATTRIBUTE } from './dropTarget';
import { dropTargetFolder, joinVaultPath, moveDestinations, remapPath, remapPathSet, withoutPathsInside } from './vaultPaths';

const DATA = 'Quillstack stores Markdown notes, not data files. Paste a summary into a new note, or keep the raw file outside your library.';

describe('a drag near the edge of the tree scrolls it', () => {
  // The tree shows between 100 and 500 px.
  it.each([
    { y: 300, step: 0 },
    { y: 100, step: -14 },
    { y: 120, step: -6 },
    { y: 131, step: -1 },
    { y: 132, step: 0 },
    { y: 500, step: 14 },
    { y: 480, step: 6 },
    { y: 90, step: 0 },
    { y: 510, step: 0 },
  ])('at $y px: $step', ({ y, step }) => {
    expect(autoScrollStep(100, 500, y)).toBe(step);
  });
  it('a tree shown lower than both edges together does not scroll', () => {
    expect(autoScrollStep(100, 150, 110)).toBe(0);
  });
});

describe('planDrop', () => {
  it.each([
    { name: 'nothing left', paths: ['  ', ''], error: 'Drop Markdown (.md), plain text (.txt), or PDF (.pdf) files to import.', stop: true },
    { name: 'a .json alone', paths: ['/in/data.json'], error: DATA, stop: true },
    {
      name: 'two text files',
      paths: ['/in/a.txt', '/in/b.TXT', '/in/c.md'],
      error: 'Drop one .txt file at a time so you can set category and tags in Save.',
      stop: true,
    },
    { name: 'the same text file twice', paths: ['/in/a.txt', ' /in/a.txt '], error: null, stop: false },
    { name: 'one refused beside notes', paths: ['/in/a.md', '/in/d.json'], error: DATA, stop: false },
    {
      name: 'three refused beside a PDF',
      paths: ['/in/d.json', '/in/p.png', '/in/x.rtf', '/in/a.pdf'],
      error: `${DATA} (2 other unsupported file(s) skipped.)`,
      stop: false,
    },
  ])('$name', ({ paths, error, stop }) => {
    const plan = planDrop(paths);
    expect([plan.error, plan.stop]).toEqual([error, stop]);
  });

  it('sorts the kinds, trimmed and once each', () => {
    const plan = planDrop([' /a.md', '/b.pdf', '/a.md', '/c.txt', '/d.markdown', '/e.PDF', '/f']);
    expect([plan.markdown, plan.pdf, plan.text, plan.refused]).toEqual([['/a.md', '/d.markdown'], ['/b.pdf', '/e.PDF'], ['/c.txt'], ['/f']]);
  });

  it.each([
    { n: 1, imported: 'Imported 1 Markdown file.', pasted: 'Pasted 1 Markdown file from clipboard.' },
    { n: 3, imported: 'Imported 3 Markdown files.', pasted: 'Pasted 3 Markdown files from clipboard.' },
  ])('messages for $n', ({ n, imported, pasted }) => {
    expect([importedMarkdownStatus(n), pastedMarkdownStatus(n)]).toEqual([imported, pasted]);
  });

  it.each([
    { path: '/in/Meeting notes.TXT', title: 'Meeting notes' },
    { path: 'C:\\in\\plan.md', title: 'plan' },
    { path: '/in/.txt', title: '' },
  ])('text title of $path', ({ path, title }) => {
    expect(textImportTitle(path)).toBe(title);
  });
});

describe('vault paths after a change', () => {
  it.each([
    { path: 'a', from: 'a', to: 'b', out: 'b' },
    { path: 'a/n.md', from: 'a', to: 'x/b', out: 'x/b/n.md' },
    { path: 'ab/n.md', from: 'a', to: 'b', out: 'ab/n.md' },
    { path: 'z/a/n.md', from: 'a', to: 'b', out: 'z/a/n.md' },
  ])('$path when $from becomes $to', ({ path, from, to, out }) => {
    expect(remapPath(path, from, to)).toBe(out);
  });

  it('maps and drops whole sets', () => {
    const expanded = new Set(['a', 'a/b', 'ab', 'c']);
    expect([...remapPathSet(expanded, 'a', 'x')]).toEqual(['x', 'x/b', 'ab', 'c']);
    expect([...withoutPathsInside(expanded, 'a')]).toEqual(['ab', 'c']);
    expect([joinVaultPath('', 'n.md'), joinVaultPath('a/b', 'n.md')]).toEqual(['n.md', 'a/b/n.md']);
    expect([dropTargetFolder('__root__'), dropTargetFolder(''), dropTargetFolder(null), dropTargetFolder('a')]).toEqual(['', '', '', 'a']);
  });
});

describe('the folders "Move to…" offers', () => {
  const dir = (relativePath: string) => ({ entryType: 'directory' as const, relativePath, name: relativePath.split('/').pop()! });
  const listing = [dir('a'), dir('a/b'), dir('a/b/c'), dir('ab'), { entryType: 'markdown' as const, relativePath: 'a/n.md', name: 'n.md' }];
  it.each([
    { name: 'a note: every folder but its own', entry: listing[4], want: ['', 'a/b', 'a/b/c', 'ab'] },
    { name: 'a folder: not itself, nothing inside it, not its parent', entry: dir('a/b'), want: ['', 'ab'] },
    { name: 'a top folder: not the root it is in; a like-named sibling stays', entry: dir('a'), want: ['ab'] },
  ])('$name', ({ entry, want }) => expect(moveDestinations(entry, listing)).toEqual(want));
});

describe('drop targets', () => {
  function box(left: number, top: number, width: number, height: number) {
    return () => ({ left, top, width, height, right: left + width, bottom: top + height }) as DOMRect;
  }
  function sidebarWith(rows: { value: string; rect: () => DOMRect }[], rect = box(0, 0, 200, 400)) {
    const sidebar = document.createElement('div');
    sidebar.getBoundingClientRect = rect;
    for (const r of rows) {
      const el = document.createElement('div');
      el.setAttribute(DROP_TARGET_ATTRIBUTE, r.value);
      el.getBoundingClientRect = r.rect;
      sidebar.append(el);
    }
    return sidebar;
  }
  const docAt = (el: Element | null) => ({ elementFromPoint: () => el }) as unknown as Document;

  it('takes the marked element at the point, else the smallest marked box around it', () => {
    const sidebar = sidebarWith([
      { value: '__root__', rect: box(0, 0, 200, 400) },
      { value: 'projects', rect: box(0, 20, 200, 20) },
      { value: 'projects/x', rect: box(0, 20, 100, 20) },
    ]);
    const inner = document.createElement('span');
    sidebar.children[1].append(inner);
    expect(dropTargetAt(sidebar, { x: 150, y: 30 }, docAt(inner))).toBe('projects');
    expect(dropTargetAt(sidebar, { x: 50, y: 30 }, docAt(null))).toBe('projects/x');
    expect(dropTargetAt(sidebar, { x: 50, y: 300 }, docAt(null))).toBe('');
    expect(dropTargetAt(sidebar, { x: 500, y: 30 }, docAt(null))).toBe('');
  });

  it('a drop tries its points in order; the root inside the sidebar settles it', () => {
    const sidebar = sidebarWith([{ value: 'docs', rect: box(0, 100, 200, 20) }]);
    const none = docAt(null);
    expect(dropDestination(sidebar, [null, { x: 600, y: 10 }, { x: 10, y: 110 }], none)).toBe('docs');
    expect(
      dropDestination(
        sidebar,
        [
          { x: 10, y: 10 },
          { x: 10, y: 110 },
        ],
        none,
      ),
    ).toBe('');
    expect(dropDestination(sidebar, [{ x: 900, y: 900 }], none)).toBe('');
  });

  it.each([
    { to: { x: 105, y: 100 }, started: false },
    { to: { x: 106, y: 100 }, started: true },
    { to: { x: 100, y: 94 }, started: true },
  ])('a move to $to.x,$to.y starts a drag: $started', ({ to, started }) => {
    expect(dragHasStarted({ x: 100, y: 100 }, to)).toBe(started);
  });
});
