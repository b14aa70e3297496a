import { describe, expect, it } from 'vitest';
import { noteWriteFailureText } from './writeRefusal';

describe('a refused note write names the note and its folder', () => {
  it.each([
    {
      message: 'Operation not permitted (os error 1)',
      action: 'save' as const,
      path: 'Inbox/plan.md',
      out: 'Could not save "Inbox/plan.md": Operation not permitted (os error 1). The folder /v/Inbox does not let Quillstack write there: allow writing to it (or use a drive that is not read-only), then try again.',
    },
    {
      message: 'Could not create file: Permission denied (os error 13)',
      action: 'create' as const,
      path: 'quick-note.md',
      out: 'Could not create "quick-note.md": Permission denied (os error 13). The folder /v does not let Quillstack write there: allow writing to it (or use a drive that is not read-only), then try again.',
    },
    { message: 'No space left on device (os error 28)', action: 'save' as const, path: 'a.md', out: 'No space left on device (os error 28)' },
  ])('$message', ({ message, action, path, out }) => {
    expect(noteWriteFailureText(message, action, '/v/', path)).toBe(out);
  });
});
