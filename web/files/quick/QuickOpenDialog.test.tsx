import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../shell/testing/fakeShell';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { QuickOpenDialog, type QuickOpenDialogProps } from './QuickOpenDialog';
import type { VaultEntry } from '../vault/vaultTypes';

const current = vi.hoisted(() => ({ shell: null as unknown as FakeShell, desktop: true, embedded: [] as string[] }));
vi.mock('../../shell/ipc', () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => current.shell.invoke(cmd, args),
  hasShellBridge: () => current.desktop,
}));
vi.mock('../../shell/window/platform', () => ({ isDesktopShell: () => current.desktop }));
vi.mock('../embeddings/embeddingClient', () => ({
  embedText: async (text: string) => {
    current.embedded.push(text);
    return [1, 0, 0];
  },
}));

const note = (relativePath: string, extra: Partial<VaultEntry> = {}): VaultEntry => ({
  entryType: 'markdown',
  relativePath,
  name: relativePath.split('/').pop()!,
  ...extra,
});
const entries = [note('a.md'), note('plans/q3.md'), note('b.md'), note('secret.md', { markdownSearchable: false })];

const rowNames = (root: HTMLElement) => [...root.querySelectorAll('[role="option"]')].map((r) => r.querySelector('.quick-open-name')?.textContent);
const selectedName = (root: HTMLElement) => root.querySelector('[aria-selected="true"] .quick-open-name')?.textContent;
const press = (key: string) =>
  act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key, cancelable: true }));
  });
async function type(root: HTMLElement, text: string) {
  const input = root.querySelector<HTMLInputElement>('input[aria-label="Quick open filter"]')!;
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('QuickOpenDialog', () => {
  let m: Mounted | undefined;
  let p: QuickOpenDialogProps;
  beforeEach(() => {
    current.shell = new FakeShell();
    current.desktop = true;
    current.embedded = [];
    p = { open: true, vaultRoot: '/v', onClose: vi.fn(), entries, recents: [{ relativePath: 'b.md', at: 2 }], onPick: vi.fn() };
  });
  afterEach(async () => {
    vi.useRealTimers();
    await m?.unmount();
    m = undefined;
  });

  it('moves with the arrows within the rows, picks with Enter and closes with Escape', async () => {
    m = await renderInDocument(<QuickOpenDialog {...p} />);
    const root = m.container;
    expect(rowNames(root)).toEqual(['b.md', 'a.md', 'q3.md']);
    expect(root.querySelector('[aria-selected="true"] .quick-open-badge')?.textContent).toBe('Recent');
    await press('ArrowUp');
    expect(selectedName(root)).toBe('b.md');
    for (let i = 0; i < 5; i++) await press('ArrowDown');
    expect(selectedName(root)).toBe('q3.md');
    await press('Enter');
    expect(p.onPick).toHaveBeenCalledWith(entries[1]);
    await type(root, 'zzz');
    expect(root.textContent).toContain('No Markdown files match that filter.');
    await press('Enter');
    expect(p.onPick).toHaveBeenCalledTimes(1);
    await press('Escape');
    expect(p.onClose).toHaveBeenCalledTimes(1);
  });

  it('searches by meaning 220 ms after the last change and shows only searchable listed notes', async () => {
    vi.useFakeTimers();
    current.shell.answer('search_vault_by_embedding', () => [
      { relativePath: 'secret.md', score: 0.9 },
      { relativePath: 'gone.md', score: 0.8 },
      { relativePath: 'plans\\q3.md', score: 0.7 },
    ]);
    m = await renderInDocument(<QuickOpenDialog {...p} />);
    const root = m.container;
    await type(root, '~');
    expect(root.textContent).toContain('Type words after ~ to match by embedding similarity.');
    await type(root, '~p');
    await act(async () => vi.advanceTimersByTime(150));
    await type(root, '~plans');
    await act(async () => vi.advanceTimersByTime(219));
    expect(current.embedded).toEqual([]);
    expect(root.textContent).toContain('Searching by meaning…');
    await act(async () => vi.advanceTimersByTime(1));
    await act(async () => vi.runOnlyPendingTimersAsync());
    expect(current.embedded).toEqual(['plans']);
    expect(current.shell.calls.at(-1)?.args).toMatchObject({ vaultRoot: '/v', limit: 80 });
    expect(rowNames(root)).toEqual(['q3.md']);
    expect(root.querySelector('.quick-open-badge')?.textContent).toBe('Match');
  });

  it('outside the desktop shell a meaning query shows the desktop notice and no hits', async () => {
    current.desktop = false;
    m = await renderInDocument(<QuickOpenDialog {...p} />);
    await type(m.container, '~plans');
    expect(m.container.textContent).toContain('Meaning-based search runs in the desktop app with a vault open.');
    expect(m.container.textContent).toContain('No Markdown hits for that semantic query yet');
    expect(current.embedded).toEqual([]);
  });
});
