import { describe, expect, it } from 'vitest';
import type { VaultEntry } from '../vault/vaultTypes';
import { deleteQuestion } from './deleteQuestion';

const folder = (relativePath: string): VaultEntry => ({ entryType: 'directory', relativePath, name: relativePath });
const note = (relativePath: string): VaultEntry => ({ entryType: 'markdown', relativePath, name: relativePath });

describe('deleteQuestion', () => {
  it.each([
    ['a note', note('a/b.md'), [note('a/b.md')], false, 'Delete file "a/b.md"? This cannot be undone.'],
    ['an empty folder', folder('a'), [folder('a')], false, 'Delete empty folder "a"?'],
    ['a folder whose name starts a sibling’s', folder('a'), [folder('a'), note('ab/x.md'), note('a.md')], false, 'Delete empty folder "a"?'],
    [
      'a folder with a note inside',
      folder('a'),
      [folder('a'), note('a/x.md')],
      true,
      'Folder "a" cannot be deleted because it contains files or subfolders. Delete or move them first.',
    ],
    [
      'a folder with only a folder inside',
      folder('a'),
      [folder('a'), folder('a/b')],
      true,
      'Folder "a" cannot be deleted because it contains files or subfolders. Delete or move them first.',
    ],
  ])('asks about %s', (_, entry, entries, refused, text) => {
    expect(deleteQuestion(entry, entries)).toEqual({ entry, refused, text });
  });
});
