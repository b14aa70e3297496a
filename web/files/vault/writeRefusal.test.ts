import { describe, expect, it } from 'vitest';
import { noteWriteFailureText } from './writeRefusal';
import { systemErrorText } from './systemErrorText';

describe('a failed note write names the note, says what went wrong, and keeps the system text as a detail', () => {
  it.each([
    {
      message: 'Operation not permitted (os error 1)',
      action: 'save' as const,
      path: 'Inbox/plan.md',
      out: 'Could not save "Inbox/plan.md". Quillstack is not allowed to change the folder /v/Inbox. Allow writing to it (check its permissions), then try again. (System message: Operation not permitted, os error 1.)',
    },
    {
      message: 'Could not create file: Permission denied (os error 13)',
      action: 'create' as const,
      path: 'quick-note.md',
      out: 'Could not create "quick-note.md". Quillstack is not allowed to change the folder /v. Allow writing to it (check its permissions), then try again. (System message: Permission denied, os error 13.)',
    },
    {
      message: 'Read-only file system (os error 30)',
      action: 'save' as const,
      path: 'a.md',
      out: 'Could not save "a.md". The drive that holds the folder /v is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive. (System message: Read-only file system, os error 30.)',
    },
    {
      message: 'No space left on device (os error 28)',
      action: 'save' as const,
      path: 'a.md',
      out: 'Could not save "a.md". The drive is full. Free some space on it, then try again. (System message: No space left on device, os error 28.)',
    },
    { message: 'Invalid path.', action: 'save' as const, path: 'a.md', out: 'Invalid path.' },
  ])('$message', ({ message, action, path, out }) => {
    expect(noteWriteFailureText(message, action, '/v/', path)).toBe(out);
  });
});

describe('system failures in other messages', () => {
  it.each([
    {
      name: 'alone: the sentence and the detail',
      message: 'Read-only file system (os error 30)',
      out: 'The drive that holds the vault folder is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive. (System message: Read-only file system, os error 30.)',
    },
    {
      name: "after the program's own words, which stay in front",
      message: 'Could not move: No such file or directory (os error 2)',
      out: 'Could not move. The file or folder was not found: it may have been moved, renamed or deleted outside Quillstack. Refresh the list, then try again. (System message: No such file or directory, os error 2.)',
    },
    {
      name: 'a code without a sentence stays as it is',
      message: 'Could not move: Directory not empty (os error 39)',
      out: 'Could not move: Directory not empty (os error 39)',
    },
    { name: 'no system text', message: 'Folder name is empty.', out: 'Folder name is empty.' },
  ])('$name', ({ message, out }) => expect(systemErrorText(message)).toBe(out));
});
