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

const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath });

function Editor({ entry, body }: { entry: VaultEntry; body: string }) {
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

  const area = () => m!.container.querySelector<HTMLTextAreaElement>('textarea[aria-label="Markdown source"]')!;
  const counts = () => m!.container.querySelector('[aria-live="polite"]')!.textContent;
  /** One key as the text area reports it: beforeinput, the new text, input. */
  const typeKey = async (ch: string) => {
    const a = area();
    const at = a.selectionStart;
    await act(async () => {
      a.dispatchEvent(new InputEvent('beforeinput', { inputType: 'insertText', data: ch, bubbles: true, cancelable: true }));
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(a, a.value.slice(0, at) + ch + a.value.slice(at));
      a.setSelectionRange(at + 1, at + 1);
      a.dispatchEvent(new InputEvent('input', { inputType: 'insertText', data: ch, bubbles: true }));
    });
  };

  it('counts a note at once when it opens, and announces new counts only once typing pauses', async () => {
    const first = note('a.md');
    m = await renderInDocument(<Editor entry={first} body={'one two\nthree'} />);
    expect(counts()).toBe('2 lines · 3 words · 13 characters');
    area().setSelectionRange(13, 13);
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

  it('leaves the typed text to the text area: nothing is written back into it, and it holds the note', async () => {
    m = await renderInDocument(<Editor entry={note('a.md')} body={'abc'} />);
    expect(area().value).toBe('abc');
    area().setSelectionRange(3, 3);
    await typeKey('d');
    await typeKey('e');
    expect(area().value).toBe('abcde');
    // A text area whose text is rewritten by each render keeps a copy of it as its content too.
    expect(area().textContent).toBe('');
    await m.rerender(<Editor entry={note('b.md')} body={'other'} />);
    expect(area().value).toBe('other');
  });
});
