import { describe, expect, it } from 'vitest';
import { renderInDocument } from '../../shell/testing/renderInDocument';
import { useWorkspaceMessages } from './useTimedMessage';

function Lines({ error }: { error: string }) {
  return <>{useWorkspaceMessages(error, null, () => undefined)}</>;
}

describe('the workspace error line', () => {
  it.each([
    {
      error: 'Could not rename: Permission denied (os error 13)',
      shown:
        'Could not rename. Quillstack is not allowed to change the vault folder. Allow writing to it (check its permissions), then try again. (System message: Permission denied, os error 13.)',
    },
    { error: 'Folder name is empty.', shown: 'Folder name is empty.' },
  ])('$error', async ({ error, shown }) => {
    const m = await renderInDocument(<Lines error={error} />);
    expect(m.container.querySelector('.qv-message-error > span')?.textContent).toBe(shown);
    await m.unmount();
  });
});
