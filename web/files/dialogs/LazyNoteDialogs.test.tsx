// The note-details dialog's script file arrives when the dialog first opens; one that cannot be
// loaded closes the dialog and says so, and the rest of the workspace goes on.
import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';

vi.mock('./NoteDetailsDialog', () => {
  throw new Error('script file missing');
});

const { LazyNoteDetailsDialog, NOTE_DIALOG_LOAD_FAILED } = await import('./LazyNoteDialogs');

describe('a note dialog whose file cannot be loaded', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('loads nothing while closed, then closes on opening and says why', async () => {
    // React reports the caught failure on the console.
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const onClose = vi.fn();
    const onLoadFailed = vi.fn();
    const dialog = (open: boolean) => (
      <LazyNoteDetailsDialog
        open={open}
        vaultRoot="/v"
        relativePath="a.md"
        markdownContent="# A"
        unsavedEdits={false}
        vaultTaxonomy={[]}
        onClose={onClose}
        onApplied={() => undefined}
        onLoadFailed={onLoadFailed}
      />
    );
    m = await renderInDocument(dialog(false));
    expect(m.container.childElementCount).toBe(0);
    expect(onLoadFailed).not.toHaveBeenCalled();

    await m.rerender(dialog(true));
    await act(async () => {
      await vi.waitFor(() => expect(onLoadFailed).toHaveBeenCalledWith(NOTE_DIALOG_LOAD_FAILED));
    });
    expect(onLoadFailed).toHaveBeenCalledTimes(1);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(m.container.childElementCount).toBe(0);
    logged.mockRestore();
  });
});
