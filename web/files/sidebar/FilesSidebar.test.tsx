import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import type { FilesSidebarProps } from './FilesSidebar';
import type { VaultEntry } from '../vault/vaultTypes';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { FilesSidebar } = await import('./FilesSidebar');
const { createFilesSearch, FilesSearchContext } = await import('../search/filesSearch');

/** The search store of the workspace the sidebar is drawn in. */
let search = createFilesSearch();
const searchFor = (text: string) => search.change({ text });

/** The sidebar under its workspace's search store. */
function Searched(p: FilesSidebarProps) {
  return (
    <FilesSearchContext.Provider value={search}>
      <FilesSidebar {...p} />
    </FilesSearchContext.Provider>
  );
}

const dir = (relativePath: string): VaultEntry => ({ entryType: 'directory', relativePath, name: relativePath.split('/').pop()! });
const note = (relativePath: string, over: Partial<VaultEntry> = {}): VaultEntry => ({
  entryType: 'markdown',
  relativePath,
  name: relativePath.split('/').pop()!,
  ...over,
});

const listing = [
  note('notes.md'),
  dir('Notes'),
  note('Notes-old.md'),
  note('Notes/a.md', { markdownDocType: 'MASTER', markdownSearchable: false }),
  note('boss.md', { markdownDocType: 'master', markdownStatus: 'Superseded' }),
  note('hidden.md', { markdownSearchable: false }),
];

function props(over: Partial<FilesSidebarProps> = {}): FilesSidebarProps {
  return {
    vaultRoot: '/v',
    entries: listing,
    loading: false,
    error: null,
    semanticStrictness: 'balanced',
    onSetSemanticStrictness: () => undefined,
    showSemanticDebugScores: false,
    showSearchMatchBadges: true,
    semanticThresholdBias: 0,
    semanticMaxExpansion: 10,
    embedText: async () => [1],
    selectedEntry: null,
    expanded: new Set(),
    onExpandedChange: () => undefined,
    onSelectEntry: () => undefined,
    recents: [],
    recentsOpen: true,
    onToggleRecents: () => undefined,
    onNewFile: () => undefined,
    onAddFile: () => undefined,
    pdfChecking: false,
    onRefresh: () => undefined,
    onRankedSelectionChange: () => undefined,
    rankedChatResetNonce: 0,
    onCreatePrompt: () => undefined,
    createPromptBusy: false,
    promptCreated: false,
    onRankedListChanged: () => undefined,
    onClearError: () => undefined,
    ...over,
  };
}

describe('FilesSidebar', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    search = createFilesSearch();
    fakeShell.reset();
    fakeShell.answer('search_vault_by_keyword_frequency', () => []);
    fakeShell.answer('search_vault_by_embedding', () => []);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const rows = () => [...m!.container.querySelectorAll<HTMLButtonElement>('.qv-tree-row')];
  const names = () => rows().map((r) => r.querySelector('.qv-tree-name')?.textContent);

  it('shows folders first, notes in locale order, icons by type and a.md only under an open Notes', async () => {
    m = await renderInDocument(<Searched {...props()} />);
    expect(names()).toEqual(['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']);
    expect(m.container.querySelector('[aria-label="Master document"]')).not.toBeNull();
    expect(m.container.querySelector('[aria-label="Excluded from vault search"]')).not.toBeNull();
    await m.rerender(<Searched {...props({ expanded: new Set(['Notes']) })} />);
    const a = rows().find((r) => r.querySelector('.qv-tree-name')?.textContent === 'a.md')!;
    expect(a.style.paddingLeft).toBe(`${28 + 6}px`);
    expect(a.querySelector('[aria-label="Master document"]')).not.toBeNull();
  });

  it.each([
    { text: 'notes', tip: '2 Markdown files match this filter' },
    { text: 'boss', tip: '1 Markdown file match this filter' },
    { text: '', tip: '6 items in the vault list' },
  ])('count badge for "$text"', async ({ text, tip }) => {
    searchFor(text);
    m = await renderInDocument(<Searched {...props()} />);
    await act(async () => undefined);
    expect(m.container.querySelector('.qv-sidebar-heading .qv-count-badge')?.getAttribute('title')).toBe(tip);
  });

  it('reports the ticked ranked notes once per change, sorted, and prunes them when no longer ranked', async () => {
    const reports: string[][] = [];
    const onRankedSelectionChange = (paths: string[]) => reports.push(paths);
    searchFor('notes');
    m = await renderInDocument(<Searched {...props({ onRankedSelectionChange })} />);
    await act(async () => undefined);
    const boxes = () => [...m!.container.querySelectorAll<HTMLInputElement>('.qv-ranked input[type="checkbox"]')];
    expect(boxes().map((b) => b.getAttribute('aria-label'))).toEqual(['Select notes.md for prompt compile', 'Select Notes-old.md for prompt compile']);
    await click(boxes()[0]);
    await click(boxes()[1]);
    await m.rerender(<Searched {...props({ onRankedSelectionChange })} />);
    await act(async () => searchFor('old'));
    await act(async () => undefined);
    expect(reports).toEqual([[], ['notes.md'], ['Notes-old.md', 'notes.md'], ['Notes-old.md']]);
  });

  it('types into the search store, and a sidebar mounted again shows what was typed and takes the next keys', async () => {
    const box = () => m!.container.querySelector<HTMLInputElement>('input[type="search"]')!;
    const type = (text: string) =>
      act(async () => {
        Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(box(), text);
        box().dispatchEvent(new Event('input', { bubbles: true }));
      });
    m = await renderInDocument(<Searched {...props()} />);
    await type('boss');
    expect(search.current().text).toBe('boss');
    expect(names()).toEqual(['boss.md']);

    await m.unmount();
    m = await renderInDocument(<Searched {...props()} />);
    await act(async () => undefined);
    expect(box().value).toBe('boss');
    expect(names()).toEqual(['boss.md']);
    await type('old');
    expect(search.current().text).toBe('old');
    expect(names()).toEqual(['Notes-old.md']);
    // The text set from outside the box, as a vault change does, is what the box and the tree show.
    await act(async () => searchFor(''));
    expect(box().value).toBe('');
    expect(names()).toEqual(['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']);
  });

  it('tells notes of one name apart by their folder in the matches and the recent files', async () => {
    const entries = [note('README.md'), dir('Guides'), note('Guides/README.md')];
    const recents = ['Guides/README.md', 'README.md'].map((relativePath, i) => ({ relativePath, at: i }));
    searchFor('readme');
    m = await renderInDocument(<Searched {...props({ entries, recents })} />);
    await act(async () => undefined);
    const folders = (list: string) =>
      [...m!.container.querySelectorAll(`${list} .qv-ranked-open`)].map((b) => b.querySelector('.qv-note-folder')?.textContent ?? null);
    expect(folders('.qv-ranked-list').sort()).toEqual(['Guides', null]);
    expect(folders('.qv-recents-list')).toEqual(['Guides', null]);
  });

  it('keeps the line of the recent files before the first one comes, and puts the title offer under the tree', async () => {
    const parts = () => [...m!.container.querySelector('.qv-sidebar')!.children].map((c) => c.className);
    m = await renderInDocument(<Searched {...props({ recents: [{ relativePath: 'gone.md', at: 1 }] })} />);
    const room = m.container.querySelector('.qv-recents')!;
    expect(room.getAttribute('aria-hidden')).toBe('true');
    expect(room.querySelector('button')!.tabIndex).toBe(-1);
    expect(parts()).toEqual(['qv-sidebar-fixed', 'qv-recents qv-recents-room', 'qv-tree-area', 'qv-sidebar-foot']);
    const offer = <div aria-label="File name change">offer</div>;
    await m.rerender(<Searched {...props({ recents: [{ relativePath: 'notes.md', at: 1 }], titleUpdateOffer: offer })} />);
    expect(parts()).toEqual(['qv-sidebar-fixed', 'qv-recents', 'qv-tree-area', 'qv-sidebar-foot']);
    expect(m.container.querySelector('.qv-recents-toggle')!.textContent).toBe('Recent files1');
    expect(m.container.querySelector('.qv-sidebar-foot [aria-label="File name change"]')).not.toBeNull();
  });

  it('lists at most five recent notes that are listed and searchable', async () => {
    const recents = ['hidden.md', 'gone.md', 'notes.md', 'boss.md'].map((relativePath, i) => ({ relativePath, at: i }));
    m = await renderInDocument(<Searched {...props({ recents })} />);
    expect([...m.container.querySelectorAll('.qv-recents-list button')].map((b) => b.textContent)).toEqual(['notes.md', 'boss.md']);
  });

  it('is one Tab stop whose rows move with Up and Down and fold with Left and Right', async () => {
    function Tree() {
      const [expanded, setExpanded] = useState<ReadonlySet<string>>(new Set());
      return <Searched {...props({ expanded, onExpandedChange: setExpanded })} />;
    }
    m = await renderInDocument(<Tree />);
    const focused = () => document.activeElement?.querySelector('.qv-tree-name')?.textContent;
    const stops = () =>
      rows()
        .filter((r) => r.tabIndex === 0)
        .map((r) => r.querySelector('.qv-tree-name')?.textContent);
    expect(stops()).toEqual(['Notes']);
    await act(async () => rows()[0].focus());
    const steps: [string, string, string[]][] = [
      ['ArrowUp', 'Notes', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowDown', 'boss.md', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowLeft', 'boss.md', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowUp', 'Notes', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowRight', 'Notes', ['Notes', 'a.md', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowRight', 'a.md', ['Notes', 'a.md', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowRight', 'a.md', ['Notes', 'a.md', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowLeft', 'Notes', ['Notes', 'a.md', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowLeft', 'Notes', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
      ['ArrowDown', 'boss.md', ['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']],
    ];
    for (const [key, want, shown] of steps) {
      const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
      await act(async () => void document.activeElement!.dispatchEvent(e));
      expect([key, focused(), names()]).toEqual([key, want, shown]);
      expect(e.defaultPrevented).toBe(true);
      expect(stops()).toEqual([want]);
    }
  });

  describe('a long tree', () => {
    // jsdom lays nothing out: the sidebar shows 300 px, the tree starts 100 px down its content
    // and every row is 20 px high.
    const ROW_PX = 20;
    const many = Array.from({ length: 400 }, (_, i) => note(`n${String(i).padStart(3, '0')}.md`));
    const rect = (top: number, height: number) =>
      ({ top, bottom: top + height, height, left: 0, right: 0, width: 0, x: 0, y: top, toJSON: () => ({}) }) as DOMRect;
    beforeEach(() => {
      vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockImplementation(function (this: HTMLElement) {
        return this.tagName === 'ASIDE' ? 300 : 0;
      });
      vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockImplementation(function (this: HTMLElement) {
        const aside = this.closest('aside');
        const list = this.closest<HTMLElement>('ul.qv-tree');
        if (!aside) return rect(0, 0);
        if (this === aside) return rect(0, 300);
        const listTop = 100 - aside.scrollTop;
        if (this === list) return rect(listTop, 0);
        if (list && this.parentElement === list) {
          const i = [...list.children].indexOf(this);
          return rect(listTop + parseFloat(list.style.paddingTop || '0') + i * ROW_PX, ROW_PX);
        }
        return rect(0, 0);
      });
    });
    afterEach(() => vi.restoreAllMocks());

    const list = () => m!.container.querySelector<HTMLElement>('ul.qv-tree')!;

    it('draws the rows near the viewport, stands in for the rest with their height, and follows the scroll', async () => {
      const onSelectEntry = vi.fn();
      m = await renderInDocument(<Searched {...props({ entries: many, onSelectEntry })} />);
      // In view: the tree's first 200 px, that is 10 rows, and a margin of 30 below.
      expect(names()).toEqual(many.slice(0, 40).map((e) => e.name));
      expect(list().style.paddingTop).toBe('0px');
      expect(list().style.paddingBottom).toBe(`${(400 - 40) * ROW_PX}px`);

      const aside = m.container.querySelector('aside')!;
      aside.scrollTop = 2000;
      await act(async () => void aside.dispatchEvent(new Event('scroll')));
      // The viewport now starts 1900 px into the tree: rows 95 to 109, with 30 more on each side.
      expect(names()).toEqual(many.slice(65, 140).map((e) => e.name));
      expect(list().style.paddingTop).toBe(`${65 * ROW_PX}px`);
      expect(list().style.paddingBottom).toBe(`${(400 - 140) * ROW_PX}px`);

      await click(rows().find((r) => r.textContent === 'n100.md')!);
      expect(onSelectEntry).toHaveBeenCalledWith(many[100], false);
    });

    it("keeps a focused row drawn in the padding's place while it is scrolled out of the slice, above or below", async () => {
      m = await renderInDocument(<Searched {...props({ entries: many })} />);
      const aside = m.container.querySelector('aside')!;
      const scrollTo = async (top: number) => {
        aside.scrollTop = top;
        await act(async () => void aside.dispatchEvent(new Event('scroll')));
      };
      const focusRow = async (name: string) =>
        act(async () =>
          rows()
            .find((r) => r.textContent === name)!
            .focus(),
        );

      await focusRow('n005.md');
      await scrollTo(2000);
      expect(names()).toEqual(['n005.md', ...many.slice(65, 140).map((e) => e.name)]);
      expect(document.activeElement?.textContent).toBe('n005.md');
      expect(list().style.paddingTop).toBe(`${64 * ROW_PX}px`);
      expect(list().style.paddingBottom).toBe(`${(400 - 140) * ROW_PX}px`);

      await focusRow('n139.md');
      await scrollTo(0);
      expect(names()).toEqual([...many.slice(0, 40).map((e) => e.name), 'n139.md']);
      expect(document.activeElement?.textContent).toBe('n139.md');
      expect(list().style.paddingTop).toBe('0px');
      expect(list().style.paddingBottom).toBe(`${(400 - 41) * ROW_PX}px`);

      // Once focus leaves, that row stays the tree's one stop for Tab, so it stays drawn.
      await act(async () => (document.activeElement as HTMLElement).blur());
      expect(names()).toEqual([...many.slice(0, 40).map((e) => e.name), 'n139.md']);
      expect(
        rows()
          .filter((r) => r.tabIndex === 0)
          .map((r) => r.textContent),
      ).toEqual(['n139.md']);
    });

    it('draws a tree of 150 rows whole', async () => {
      m = await renderInDocument(<Searched {...props({ entries: many.slice(0, 150) })} />);
      expect(rows()).toHaveLength(150);
      expect(list().getAttribute('style')).toBeNull();
    });
  });
});
