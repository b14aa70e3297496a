import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';
import { startPackInChat } from './startPackInChat';

vi.mock('../shell/ipc', async () => {
  const { fakeShell: shell } = await import('../shell/testing/fakeShell');
  return { invoke: shell.invoke, listen: shell.listen };
});

const coach = 'Quillstack-packs/brand-kit/brand-kit-coach.md';

beforeEach(() => {
  fakeShell.reset();
  localStorage.clear();
});

describe('startPackInChat', () => {
  it.each([
    ['a blank vault root', '  ', 'brand-kit', { ok: false, reason: 'no_vault' }],
    ['no vault root', null, 'brand-kit', { ok: false, reason: 'no_vault' }],
    ['a sample pack', '/v', 'marketing', { ok: false, reason: 'no_session' }],
    ['a kit that is not installed', '/v', 'hr-kit', { ok: false, reason: 'not_installed' }],
    ['an installed kit', ' /v ', 'brand-kit', { ok: true, paths: [coach], starterMessage: expect.stringMatching(/^I'd like help with my brand\./) }],
  ])('%s', async (_what, root, packId, expected) => {
    fakeShell.answer('list_vault_entries', () => [{ relativePath: coach, name: 'brand-kit-coach.md', entryType: 'markdown' }]);
    expect(await startPackInChat(root, packId)).toEqual(expected);
  });

  it('cuts to the file cap of the chat preferences', async () => {
    const refs = ['reference-the-12-brand-archetypes.md', 'reference-fontology-and-color-psychology.md'];
    fakeShell.answer('list_vault_entries', () =>
      [coach, ...refs.map((f) => `Quillstack-packs/brand-kit/${f}`)].map((p) => ({ relativePath: p, name: p, entryType: 'markdown' })),
    );
    localStorage.setItem('quillstack.chatMaxContextFiles', '2');
    const start = await startPackInChat('/v', 'brand-kit');
    expect(start.ok && start.paths).toEqual([coach, `Quillstack-packs/brand-kit/${refs[0]}`]);
    expect(fakeShell.calls[0]).toEqual({ cmd: 'list_vault_entries', args: { vaultRoot: '/v' } });
  });
});
