import { describe, expect, it } from 'vitest';
import type { VaultEntry } from '../vault/vaultTypes';
import { NO_NOTE, noteEntryFor, noteHasUnsavedEdits, type OpenNote } from './openNoteModel';

const note = (editorText: string, savedBody: string, loadError: string | null = null): OpenNote => ({ ...NO_NOTE, editorText, savedBody, loadError });
const folder: VaultEntry = { entryType: 'directory', relativePath: 'a', name: 'a' };

describe('noteHasUnsavedEdits', () => {
  it.each([
    ['nothing selected', null, note('edited', 'saved'), false],
    ['a folder selected', folder, note('edited', 'saved'), false],
    ['a note that failed to load', noteEntryFor('a.md'), note('edited', 'saved', 'not found'), false],
    ['a note as saved', noteEntryFor('a.md'), note('same', 'same'), false],
    ['a note with edits', noteEntryFor('a.md'), note('edited', 'saved'), true],
  ])('%s', (_, selected, open, unsaved) => {
    expect(noteHasUnsavedEdits(selected, open)).toBe(unsaved);
  });
});

describe('noteEntryFor', () => {
  it('names the note by the last part of its normalised path', () => {
    expect(noteEntryFor('a\\b\\c.md')).toEqual({ entryType: 'markdown', relativePath: 'a/b/c.md', name: 'c.md' });
    expect(noteEntryFor('top.md')).toEqual({ entryType: 'markdown', relativePath: 'top.md', name: 'top.md' });
  });
});
