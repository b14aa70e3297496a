import { describe, expect, it } from 'vitest';
import { vaultLinkEntry, vaultLinkPath } from './vaultLinks';

const note = (relativePath: string) => ({ entryType: 'markdown' as const, relativePath, name: relativePath.split('/').pop()! });
const folder = (relativePath: string) => ({ entryType: 'directory' as const, relativePath, name: relativePath.split('/').pop()! });
const entries = [note('Inbox/Huge note.md'), folder('Projects'), folder('Проекты'), note('Проекты/план.md'), note('README.md')];

describe('links between the notes of a vault', () => {
  it.each([
    { from: 'README.md', href: 'Inbox/Huge%20note.md', path: 'Inbox/Huge note.md', entry: 'Inbox/Huge note.md' },
    { from: 'README.md', href: 'Projects/', path: 'Projects', entry: 'Projects' },
    { from: 'Inbox/Huge note.md', href: '../Projects', path: 'Projects', entry: 'Projects' },
    { from: 'Inbox/Huge note.md', href: './Huge%20note.md#part-2', path: 'Inbox/Huge note.md', entry: 'Inbox/Huge note.md' },
    { from: 'Inbox/a.md', href: '/README.md?x=1', path: 'README.md', entry: 'README.md' },
    { from: 'Проекты/план.md', href: '%D0%BF%D0%BB%D0%B0%D0%BD.md', path: 'Проекты/план.md', entry: 'Проекты/план.md' },
    { from: 'README.md', href: 'missing.md', path: 'missing.md', entry: null },
    { from: 'README.md', href: '../outside.md', path: null, entry: null },
    { from: 'README.md', href: './', path: null, entry: null },
    { from: 'README.md', href: '  ', path: null, entry: null },
  ])('$href from $from', ({ from, href, path, entry }) => {
    expect(vaultLinkPath(from, href)).toBe(path);
    expect(vaultLinkEntry(entries, from, href)?.relativePath ?? null).toBe(entry);
  });
});
