import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { click, renderInDocument, type Mounted } from '../shell/testing/renderInDocument';
import type { FilesSidebarProps } from './FilesSidebar';
import type { VaultEntry } from './types';

vi.mock('../shell/ipc', async () => {
  const { fakeShell } = await import('../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { FilesSidebar } = await import('./FilesSidebar');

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
    searchText: '',
    onSearchTextChange: () => undefined,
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
    m = await renderInDocument(<FilesSidebar {...props()} />);
    expect(names()).toEqual(['Notes', 'boss.md', 'hidden.md', 'Notes-old.md', 'notes.md']);
    expect(m.container.querySelector('[aria-label="Master document"]')).not.toBeNull();
    expect(m.container.querySelector('[aria-label="Excluded from vault search"]')).not.toBeNull();
    await m.rerender(<FilesSidebar {...props({ expanded: new Set(['Notes']) })} />);
    const a = rows().find((r) => r.querySelector('.qv-tree-name')?.textContent === 'a.md')!;
    expect(a.style.paddingLeft).toBe(`${28 + 6}px`);
    expect(a.querySelector('[aria-label="Master document"]')).not.toBeNull();
  });

  it.each([
    { text: 'notes', tip: '2 Markdown files match this filter' },
    { text: 'boss', tip: '1 Markdown file match this filter' },
    { text: '', tip: '6 items in the vault list' },
  ])('count badge for "$text"', async ({ text, tip }) => {
    m = await renderInDocument(<FilesSidebar {...props({ searchText: text })} />);
    await act(async () => undefined);
    expect(m.container.querySelector('.qv-sidebar-heading .qv-count-badge')?.getAttribute('title')).toBe(tip);
  });

  it('reports the ticked ranked notes once per change, sorted, and prunes them when no longer ranked', async () => {
    const reports: string[][] = [];
    const onRankedSelectionChange = (paths: string[]) => reports.push(paths);
    m = await renderInDocument(<FilesSidebar {...props({ searchText: 'notes', onRankedSelectionChange })} />);
    await act(async () => undefined);
    const boxes = () => [...m!.container.querySelectorAll<HTMLInputElement>('.qv-ranked input[type="checkbox"]')];
    expect(boxes().map((b) => b.getAttribute('aria-label'))).toEqual(['Select notes.md for prompt compile', 'Select Notes-old.md for prompt compile']);
    await click(boxes()[0]);
    await click(boxes()[1]);
    await m.rerender(<FilesSidebar {...props({ searchText: 'notes', onRankedSelectionChange })} />);
    await m.rerender(<FilesSidebar {...props({ searchText: 'old', onRankedSelectionChange })} />);
    await act(async () => undefined);
    expect(reports).toEqual([[], ['notes.md'], ['Notes-old.md', 'notes.md'], ['Notes-old.md']]);
  });

  it('lists at most five recent notes that are listed and searchable', async () => {
    const recents = ['hidden.md', 'gone.md', 'notes.md', 'boss.md'].map((relativePath, i) => ({ relativePath, at: i }));
    m = await renderInDocument(<FilesSidebar {...props({ recents })} />);
    expect([...m.container.querySelectorAll('.qv-recents-list button')].map((b) => b.textContent)).toEqual(['notes.md', 'boss.md']);
  });
});
