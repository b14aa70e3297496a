import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { buttonNamed, click, renderInDocument, type Mounted } from '../testing/renderInDocument';
import { fakeShell } from '../testing/fakeShell';

vi.mock('../ipc', async () => {
  const { fakeShell } = await import('../testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
const { PageChooserDialog } = await import('./PageChooserDialog');

const REFUSAL = 'This page can only reach files inside /home/me.';
const listing = (path: string) => ({ path, parent: '/home', roots: ['/home/me'], entries: [] });

async function typeFolder(value: string) {
  const field = document.querySelector<HTMLInputElement>('input[aria-label="Folder"]')!;
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
  await act(async () => {
    setter.call(field, value);
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

describe('the in-page folder chooser', () => {
  let m: Mounted | undefined;
  beforeEach(() => {
    fakeShell.reset();
    fakeShell.answer('loopback:list_folder', ({ path }) => {
      if (path === '' || path === '/home/me') return listing('/home/me');
      if (path === '/home/me/Notes') return listing('/home/me/Notes');
      throw REFUSAL;
    });
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const open = async () => {
    const answers: unknown[] = [];
    m = await renderInDocument(<PageChooserDialog kind="folder" shown={{ defaultPath: '/home/me' }} onAnswer={async (a) => void answers.push(a)} />);
    await act(async () => new Promise((r) => setTimeout(r, 0)));
    return answers;
  };

  it('a typed folder the host refuses is not swapped for the listed one: Select says why and picks nothing', async () => {
    const answers = await open();
    await typeFolder('/etc');
    await click(buttonNamed(document.body, 'Select'));
    expect(answers).toEqual([]);
    expect(document.body.textContent).toContain(REFUSAL);
  });

  it('a typed folder the host lists is the one picked', async () => {
    const answers = await open();
    await typeFolder('/home/me/Notes');
    await click(buttonNamed(document.body, 'Select'));
    expect(answers).toEqual(['/home/me/Notes']);
  });

  it('Cancel comes before Select, as in the desktop dialogs', async () => {
    await open();
    const labels = [...document.querySelectorAll('.page-dialog-buttons button')].map((b) => b.textContent);
    expect(labels).toEqual(['Cancel', 'Select']);
  });
});
