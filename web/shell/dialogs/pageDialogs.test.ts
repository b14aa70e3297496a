import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../testing/fakeShell';

vi.mock('../ipc', async () => {
  const { fakeShell } = await import('../testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});

const { confirmInPage, installLoopbackPageDialogs } = await import('./pageDialogs');

describe('page dialogs in the loopback host', () => {
  const original = { alert: window.alert, confirm: window.confirm };
  beforeEach(() => fakeShell.reset());
  afterEach(() => {
    window.alert = original.alert;
    window.confirm = original.confirm;
  });

  it.each([
    { answer: 'Ok', result: true },
    { answer: 'Cancel', result: false },
  ])('confirm answered $answer resolves $result', async ({ answer, result }) => {
    fakeShell.answer('plugin:dialog|message', () => answer);
    installLoopbackPageDialogs();
    const asked: unknown = window.confirm('Discard changes?');
    expect(asked).toBeInstanceOf(Promise);
    expect(await asked).toBe(result);
    expect(fakeShell.calls).toEqual([{ cmd: 'plugin:dialog|message', args: { message: 'Discard changes?', buttons: 'OkCancel' } }]);
  });

  it('a failed dialog is a no; alert returns at once and asks with one button', async () => {
    fakeShell.answer('plugin:dialog|message', () => {
      throw 'No scripted dialog answer is left for a message dialog.';
    });
    installLoopbackPageDialogs();
    expect(await confirmInPage('Delete?')).toBe(false);
    expect(window.alert('Saved')).toBeUndefined();
    expect(fakeShell.calls[1]).toEqual({ cmd: 'plugin:dialog|message', args: { message: 'Saved' } });
  });

  it('confirmInPage also takes a plain boolean confirm', async () => {
    window.confirm = () => true;
    expect(await confirmInPage('x')).toBe(true);
  });
});
