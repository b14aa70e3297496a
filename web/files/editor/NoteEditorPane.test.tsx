import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import type { VaultEntry } from '../vault/vaultTypes';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { NoteEditorPane } = await import('./NoteEditorPane');
const { COUNTS_PAUSE_MS } = await import('./EditorFooter');
const { noteEditorIn, textOf, typeKey: typeInView } = await import('../testing/noteEditorView');
// The source view's own script file, in before the first render so the view shows at once.
await (await import('./LazyNoteSourceEditor')).loadNoteSourceEditor();

const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath });

function Editor({ entry, body, readOnly = false }: { entry: VaultEntry; body: string; readOnly?: boolean }) {
  const [text, setText] = useState(body);
  const [shownFor, setShownFor] = useState(entry);
  if (shownFor !== entry) {
    setShownFor(entry);
    setText(body);
  }
  return (
    <NoteEditorPane
      vaultRoot="/v"
      selectedEntry={entry}
      frontMatterYaml={null}
      editorText={text}
      savedBody={body}
      loadError={null}
      viewerMode="source"
      onViewerModeChange={() => undefined}
      onEditorTextChange={setText}
      showFileDiagnostics={false}
      saving={false}
      readOnly={readOnly}
      onSave={() => undefined}
      searchSwitchBusy={false}
      onSetSearchable={() => undefined}
      onEditDetails={() => undefined}
    />
  );
}

describe('NoteEditorPane while typing', () => {
  let m: Mounted | undefined;
  beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] }));
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
    vi.useRealTimers();
  });

  const view = () => noteEditorIn(m!.container)!;
  const counts = () => m!.container.querySelector('.qv-editor-counts[aria-live="polite"]')!.textContent;
  const typeKey = (ch: string) => act(async () => typeInView(view(), ch));
  const caretAt = (at: number) => act(async () => view().dispatch({ selection: { anchor: at } }));
  const press = (key: string, mods: KeyboardEventInit = {}) =>
    act(async () => {
      view().contentDOM.dispatchEvent(
        new KeyboardEvent('keydown', { key, code: key.length === 1 ? `Key${key.toUpperCase()}` : key, bubbles: true, cancelable: true, ...mods }),
      );
    });
  const clickButton = (label: string) => act(async () => m!.container.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!.click());

  it('counts a note at once when it opens, and announces new counts only once typing pauses', async () => {
    const first = note('a.md');
    m = await renderInDocument(<Editor entry={first} body={'one two\nthree'} />);
    expect(counts()).toBe('2 lines · 3 words · 13 characters');
    await caretAt(13);
    await typeKey(' ');
    await typeKey('x');
    expect(counts()).toBe('2 lines · 3 words · 13 characters');
    await act(async () => void vi.advanceTimersByTime(COUNTS_PAUSE_MS - 1));
    await typeKey('y');
    await act(async () => void vi.advanceTimersByTime(COUNTS_PAUSE_MS - 1));
    expect(counts()).toBe('2 lines · 3 words · 13 characters');
    await act(async () => void vi.advanceTimersByTime(1));
    expect(counts()).toBe('2 lines · 4 words · 16 characters');
    await m.rerender(<Editor entry={note('b.md')} body={''} />);
    expect(counts()).toBe('1 lines · 0 words · 0 characters');
  });

  it('leaves the typed text to the view: its state is never replaced while typing, only for another note', async () => {
    m = await renderInDocument(<Editor entry={note('a.md')} body={'abc'} />);
    expect(textOf(view())).toBe('abc');
    const replaced = vi.spyOn(view(), 'setState');
    await typeKey('d');
    await typeKey('e');
    expect(textOf(view())).toBe('abcde');
    expect(replaced).not.toHaveBeenCalled();
    await m.rerender(<Editor entry={note('b.md')} body={'other'} />);
    expect(replaced).toHaveBeenCalledTimes(1);
    expect(textOf(view())).toBe('other');
  });

  it('undoes a typed word and a toolbar command with the keys, the selection given back', async () => {
    m = await renderInDocument(<Editor entry={note('a.md')} body={'Start.'} />);
    for (const ch of ' alpha beta') await typeKey(ch);
    await press('z', { ctrlKey: true });
    expect(textOf(view())).toBe('Start. alpha ');
    await act(async () => view().dispatch({ selection: { anchor: 7, head: 12 } }));
    await clickButton('Bold');
    expect(textOf(view())).toBe('Start. **alpha** ');
    await press('z', { ctrlKey: true });
    expect([textOf(view()), view().state.selection.main.from, view().state.selection.main.to]).toEqual(['Start. alpha ', 7, 12]);
    await press('y', { ctrlKey: true });
    expect(textOf(view())).toBe('Start. **alpha** ');
  });

  it('a read-only note takes no shortcut and shows no toolbar', async () => {
    m = await renderInDocument(<Editor entry={note('a.md')} body={'Long note'} readOnly />);
    expect(view().state.readOnly).toBe(true);
    expect(m.container.querySelector('[role="toolbar"]')).toBeNull();
    await act(async () => view().dispatch({ selection: { anchor: 0, head: 4 } }));
    await press('b', { ctrlKey: true });
    expect(textOf(view())).toBe('Long note');
  });
});

describe('the shortcut legend', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  function Pane({ entry, mode, readOnly }: { entry: VaultEntry; mode: 'source' | 'preview'; readOnly: boolean }) {
    return (
      <NoteEditorPane
        vaultRoot="/v"
        selectedEntry={entry}
        frontMatterYaml={null}
        editorText="Some text"
        savedBody="Some text"
        loadError={null}
        viewerMode={mode}
        onViewerModeChange={() => undefined}
        onEditorTextChange={() => undefined}
        showFileDiagnostics={false}
        saving={false}
        readOnly={readOnly}
        onSave={() => undefined}
        searchSwitchBusy={false}
        onSetSearchable={() => undefined}
        onEditDetails={() => undefined}
        renderPreview={({ markdown }) => <p className="preview-stand-in">{markdown}</p>}
      />
    );
  }
  const toggle = () => [...m!.container.querySelectorAll('button')].find((b) => b.textContent === 'Keyboard shortcuts');
  const legend = () => m!.container.querySelector('.qv-editor-legend');

  it.each([
    { mode: 'source', readOnly: false, offered: true },
    { mode: 'source', readOnly: true, offered: false },
    { mode: 'preview', readOnly: false, offered: false },
  ] as const)('in $mode (read-only $readOnly) it is offered: $offered, and folded', async ({ mode, readOnly, offered }) => {
    m = await renderInDocument(<Pane entry={note('a.md')} mode={mode} readOnly={readOnly} />);
    expect(m.container.querySelector('.qv-editor-counts')?.textContent).toBe('1 lines · 2 words · 9 characters');
    expect(toggle() !== undefined).toBe(offered);
    expect(legend()).toBeNull();
  });

  it('unfolds on request, names what it controls, and stays open for the next note', async () => {
    m = await renderInDocument(<Pane entry={note('a.md')} mode="source" readOnly={false} />);
    expect(toggle()!.getAttribute('aria-expanded')).toBe('false');
    await act(async () => toggle()!.click());
    expect(toggle()!.getAttribute('aria-expanded')).toBe('true');
    expect(legend()!.id).toBe(toggle()!.getAttribute('aria-controls'));
    expect(legend()!.textContent).toContain('Ctrl+B bold · Ctrl+I italic');
    expect(legend()!.textContent).toContain('Ctrl+Alt+C block · Ctrl+S save');
    await m.rerender(<Pane entry={note('b.md')} mode="source" readOnly={false} />);
    expect(legend()).not.toBeNull();
    await act(async () => toggle()!.click());
    expect(legend()).toBeNull();
  });
});
