import { beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeShell } from '../../shell/testing/fakeShell';

const current = vi.hoisted(() => ({ shell: null as unknown as FakeShell }));
vi.mock('../../shell/window/platform', () => ({ isDesktopShell: () => true, isDesktopWindow: () => false }));
vi.mock('../../shell/ipc', () => ({
  invoke: (cmd: string, args?: Record<string, unknown>) => current.shell.invoke(cmd, args),
  hasShellBridge: () => true,
}));

class AnsweringWorker extends EventTarget {
  static texts: string[] = [];
  postMessage({ id, text }: { id: number; text: string }): void {
    AnsweringWorker.texts.push(text);
    const data = text.includes('fail') ? { id, error: 'model broke' } : { id, embedding: Array.from({ length: 384 }, () => 0.1) };
    queueMicrotask(() => this.dispatchEvent(new MessageEvent('message', { data })));
  }
}

let client: typeof import('./embeddingClient');
let trigger: typeof import('./useOpenNoteEmbedding');
let shell: FakeShell;
const settle = () => new Promise((r) => setTimeout(r, 5));
const note = { vaultRoot: '/v', relativePath: 'a.md', loadError: null, savedFullText: '# A\nsaved words' };

beforeEach(async () => {
  shell = current.shell = new FakeShell();
  AnsweringWorker.texts = [];
  vi.stubGlobal('Worker', AnsweringWorker);
  vi.resetModules();
  client = await import('./embeddingClient');
  trigger = await import('./useOpenNoteEmbedding');
  shell.answer('set_vault_document_embedding', () => null);
});

describe('open-note embedding', () => {
  it('marks a note that already has an embedding as indexed without running the model', async () => {
    shell.answer('vault_document_has_embedding', () => true);
    trigger.startOpenNoteEmbedding(note);
    await settle();
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
    expect(AnsweringWorker.texts).toEqual([]);
  });

  it('embeds the saved text of a note without an embedding and then leaves it alone', async () => {
    shell.answer('vault_document_has_embedding', () => false);
    trigger.startOpenNoteEmbedding(note);
    await settle();
    expect(AnsweringWorker.texts).toEqual(['Title: A\n\n# A\nsaved words']);
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
    trigger.startOpenNoteEmbedding({ ...note, savedFullText: '# A\nsaved again' });
    await settle();
    expect(shell.commands().filter((c) => c === 'vault_document_has_embedding')).toHaveLength(1);
  });

  it('tries a failed note again on the next run', async () => {
    shell.answer('vault_document_has_embedding', () => false);
    trigger.startOpenNoteEmbedding({ ...note, savedFullText: 'will fail' });
    await settle();
    expect(client.getNoteEmbeddingState('a.md')).toMatchObject({ state: 'failed', error: 'model broke' });
    trigger.startOpenNoteEmbedding({ ...note, savedFullText: 'fixed now' });
    await settle();
    expect(client.getNoteEmbeddingState('a.md')?.state).toBe('indexed');
  });

  it.each([
    ['a blank note', { savedFullText: ' \n ' }],
    ['a load error', { loadError: 'No such file' }],
    ['no vault', { vaultRoot: null }],
    ['an image', { relativePath: 'logo.webp' }],
  ])('does nothing for %s', async (_name, change) => {
    shell.answer('vault_document_has_embedding', () => false);
    trigger.startOpenNoteEmbedding({ ...note, ...change });
    await settle();
    expect(shell.calls).toEqual([]);
  });

  it('drops the answer of a run that was cleaned up, and records a failed check otherwise', async () => {
    let answer: (v: boolean) => void = () => {};
    shell.answer('vault_document_has_embedding', () => new Promise<boolean>((r) => (answer = r)));
    const cleanUp = trigger.startOpenNoteEmbedding(note);
    cleanUp();
    answer(false);
    await settle();
    expect(client.getNoteEmbeddingState('a.md')).toBeNull();
    shell.answer('vault_document_has_embedding', () => {
      throw 'Could not open the index.';
    });
    trigger.startOpenNoteEmbedding(note);
    await settle();
    expect(client.getNoteEmbeddingState('a.md')).toMatchObject({ state: 'failed', error: 'Could not open the index.' });
  });
});
