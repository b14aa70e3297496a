import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../shell/testing/fakeShell';

vi.mock('../shell/ipc', async () => {
  const { fakeShell } = await import('../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { confirmQuit } = await import('./confirmQuit');
const { WINDOW_CLOSE_REQUESTED_EVENT } = await import('../shell/window/windowApi');
const { registerUnsavedWork } = await import('../shell/window/unsavedWork');

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('confirmQuit', () => {
  beforeEach(() => {
    fakeShell.reset();
    fakeShell.answer('plugin:event|listen', () => 11);
  });

  it('asks the Part question and subscribes through the event plugin', async () => {
    fakeShell.answer('plugin:dialog|message', () => 'No');
    const stop = confirmQuit();
    await settle();
    expect(fakeShell.calls[0]).toEqual({
      cmd: 'plugin:event|listen',
      args: { event: WINDOW_CLOSE_REQUESTED_EVENT, target: { kind: 'Window', label: 'main' } },
    });
    fakeShell.emit(WINDOW_CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fakeShell.calls.find((c) => c.cmd === 'plugin:dialog|message')?.args).toEqual({
      message: 'Quit Quillstack?',
      title: 'Exit application',
      kind: 'warning',
      buttons: 'YesNo',
    });
    stop();
    await settle();
    expect(fakeShell.commands()).toContain('plugin:event|unlisten');
    expect(fakeShell.listenerCount(WINDOW_CLOSE_REQUESTED_EVENT)).toBe(0);
  });

  it.each([
    { answer: 'Yes', destroys: true },
    { answer: 'yes', destroys: true },
    { answer: 'No', destroys: false },
    { answer: 'NO', destroys: false },
    { answer: '', destroys: false },
    { answer: null, destroys: false },
  ])('answer $answer destroys the window: $destroys', async ({ answer, destroys }) => {
    fakeShell.answer('plugin:dialog|message', () => answer);
    const stop = confirmQuit();
    await settle();
    fakeShell.emit(WINDOW_CLOSE_REQUESTED_EVENT);
    await settle();
    const destroyCalls = fakeShell.calls.filter((c) => c.cmd === 'plugin:window|destroy');
    expect(destroyCalls).toEqual(destroys ? [{ cmd: 'plugin:window|destroy', args: { label: 'main' } }] : []);
    stop();
  });

  it('a failing dialog keeps the window', async () => {
    fakeShell.answer('plugin:dialog|message', () => Promise.reject('no dialog'));
    const stop = confirmQuit();
    await settle();
    fakeShell.emit(WINDOW_CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fakeShell.commands()).not.toContain('plugin:window|destroy');
    stop();
  });

  it('a subscription that completes after removal is removed at once', async () => {
    let release!: (id: number) => void;
    fakeShell.answer('plugin:event|listen', () => new Promise<number>((resolve) => (release = resolve)));
    const stop = confirmQuit();
    stop();
    await settle();
    release(3);
    await settle();
    expect(fakeShell.listenerCount(WINDOW_CLOSE_REQUESTED_EVENT)).toBe(0);
    expect(fakeShell.calls.at(-1)).toEqual({ cmd: 'plugin:event|unlisten', args: { event: WINDOW_CLOSE_REQUESTED_EVENT, eventId: 3 } });
  });

  it.each([
    { answer: 'Save and quit', saves: true, destroys: true },
    { answer: 'Save and quit', saves: false, destroys: false },
    { answer: 'Quit without saving', saves: true, destroys: true },
    { answer: 'Cancel', saves: true, destroys: false },
    { answer: null, saves: true, destroys: false },
  ])('with unsaved edits, $answer (save works: $saves) destroys: $destroys', async ({ answer, saves, destroys }) => {
    fakeShell.answer('plugin:dialog|message', () => answer);
    const saved: string[] = [];
    const stopWork = registerUnsavedWork({
      unsavedLabel: () => (saved.length === 0 ? 'Plan.md' : null),
      save: async () => {
        if (saves) saved.push('Plan.md');
        return saves;
      },
    });
    const stop = confirmQuit();
    await settle();
    fakeShell.emit(WINDOW_CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fakeShell.calls.find((c) => c.cmd === 'plugin:dialog|message')?.args).toEqual({
      message: 'Quit Quillstack? “Plan.md” has unsaved changes.',
      title: 'Exit application',
      kind: 'warning',
      buttons: { custom: ['Save and quit', 'Quit without saving', 'Cancel'] },
    });
    expect(saved).toEqual(answer === 'Save and quit' && saves ? ['Plan.md'] : []);
    expect(fakeShell.commands().includes('plugin:window|destroy')).toBe(destroys);
    stop();
    stopWork();
  });

  it('a reply still arriving is no edit: the plain question is asked', async () => {
    fakeShell.answer('plugin:dialog|message', () => 'No');
    const stopWork = registerUnsavedWork({ unsavedLabel: () => 'A chat reply that is still arriving' });
    const stop = confirmQuit();
    await settle();
    fakeShell.emit(WINDOW_CLOSE_REQUESTED_EVENT);
    await settle();
    expect(fakeShell.calls.find((c) => c.cmd === 'plugin:dialog|message')?.args).toMatchObject({ message: 'Quit Quillstack?', buttons: 'YesNo' });
    stop();
    stopWork();
  });
});
