import { beforeEach, describe, expect, it } from 'vitest';
import { normalizeWorkspaceMode, readWorkspaceMode, writeWorkspaceMode } from './workspaceMode';

describe('readWorkspaceMode', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    { stored: { 'quillstack.workspaceMode': 'chat' }, mode: 'chat' },
    { stored: { 'quillstack.workspaceMode': 'vault' }, mode: 'vault' },
    { stored: { 'quillstack.workspaceMode': 'Chat' }, mode: 'vault' },
    { stored: { 'quillstack.workspaceMode': 'files' }, mode: 'vault' },
    { stored: { 'quillstack.workspaceMode': '' }, mode: 'vault' },
    { stored: {}, mode: 'vault' },
    { stored: { 'murrowen.workspaceMode': 'chat' }, mode: 'chat' },
    { stored: { 'quorVale.workspaceMode': 'chat', 'mirrowen.workspaceMode': 'vault' }, mode: 'vault' },
  ])('$stored reads as $mode', ({ stored, mode }) => {
    for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
    expect(readWorkspaceMode()).toBe(mode);
  });

  it('moves a value found under an earlier key', () => {
    localStorage.setItem('quorVale.workspaceMode', 'chat');
    readWorkspaceMode();
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('chat');
    expect(localStorage.getItem('quorVale.workspaceMode')).toBeNull();
  });

  it('writeWorkspaceMode stores the mode', () => {
    writeWorkspaceMode('chat');
    expect(localStorage.getItem('quillstack.workspaceMode')).toBe('chat');
  });
});

describe('normalizeWorkspaceMode', () => {
  it.each([
    { mode: 'chat', signedIn: true, result: 'chat' },
    { mode: 'chat', signedIn: false, result: 'vault' },
    { mode: 'vault', signedIn: true, result: 'vault' },
    { mode: 'vault', signedIn: false, result: 'vault' },
  ] as const)('$mode signed in $signedIn gives $result', ({ mode, signedIn, result }) => {
    expect(normalizeWorkspaceMode(mode, signedIn)).toBe(result);
  });
});
