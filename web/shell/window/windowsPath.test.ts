import { describe, expect, it } from 'vitest';
import { stripExtendedPathPrefix } from './windowsPath';

describe('stripExtendedPathPrefix', () => {
  it.each([
    { path: '\\\\?\\C:\\Users\\me\\QuillstackVault', shown: 'C:\\Users\\me\\QuillstackVault' },
    { path: '\\\\?\\UNC\\server\\share\\vault', shown: '\\\\server\\share\\vault' },
    { path: '  /home/me/QuillstackVault  ', shown: '/home/me/QuillstackVault' },
    { path: '\\\\server\\share', shown: '\\\\server\\share' },
  ])('$path', ({ path, shown }) => {
    expect(stripExtendedPathPrefix(path)).toBe(shown);
  });
});
