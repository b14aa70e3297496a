// The Files workspace's place while its script file is on its way, and when that file cannot be
// loaded.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { renderInDocument, shownElement, type Mounted } from '../shell/testing/renderInDocument';
import type { FilesWorkspaceProps } from '../files/workspace/FilesWorkspace';

vi.mock('../files/workspace/FilesWorkspace', () => {
  throw new Error('the file is missing');
});

const { LazyFilesWorkspace } = await import('./lazyScreens');

const props = (saveFolderRoot: string | null) =>
  ({
    vault: { saveFolderRoot },
    showFileDiagnostics: false,
    onRankedSelectionChange: () => undefined,
    onAddCompiledPromptToChat: () => undefined,
    rankedChatResetNonce: 0,
  }) as unknown as FilesWorkspaceProps;

describe('LazyFilesWorkspace', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it.each([
    { vault: null, waiting: '.qv-files-first-run', text: 'Loading…' },
    { vault: '/v', waiting: '.qv-files-workspace[aria-busy="true"]', text: '' },
  ])('with vault $vault draws the waiting state first, then says a file that cannot be loaded', async ({ vault, waiting, text }) => {
    // React reports the caught failure on the console.
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    m = await renderInDocument(<LazyFilesWorkspace {...props(vault)} />);
    expect(m.container.querySelector(waiting)).not.toBeNull();
    expect(m.container.textContent).toBe(text);

    const failed = await shownElement(m.container, '[role="status"]');
    expect(failed.textContent).toBe('The Files workspace could not be loaded. Restart Quillstack to try again.');
    expect(m.container.querySelector(waiting)).toBeNull();
    logged.mockRestore();
  });
});
