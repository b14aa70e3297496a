import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { AuthContext } from '../../shell/auth/AuthContext';
import { authValue } from '../../shell/testing/authValue';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { settingsDialogProps } from './settingsDialogProps';
import type { SettingsDialogProps } from './SettingsDialog';

// The Account page's words follow whether the build can chat.
const build = vi.hoisted(() => ({ chat: true }));
vi.mock('../../shell/settings/buildSettings', async (original) => ({
  ...(await original<typeof import('../../shell/settings/buildSettings')>()),
  chatInBuild: () => build.chat,
}));

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
const { SettingsDialog, UNSAVED_EDITS_LEAVE_QUESTION, UNSAVED_EDITS_QUESTION } = await import('./SettingsDialog');

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const taxonomy = [{ id: 1, label: 'Finance', rolePrompt: '', sortOrder: 0, tags: [] }];

describe('closing Settings with unsaved catalogue edits', () => {
  let m: Mounted | undefined;
  let answer: string;
  beforeEach(() => {
    fakeShell.reset();
    answer = 'Cancel';
    fakeShell.answer('plugin:dialog|message', () => answer);
    fakeShell.answer('list_memory_pack_ids_on_disk', () => []);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const questions = () => fakeShell.calls.filter((c) => c.cmd === 'plugin:dialog|message').map((c) => c.args);
  const writes = (cmd: string) => fakeShell.calls.filter((c) => c.cmd === cmd).map((c) => JSON.parse(c.args.payloadJson as string));

  async function openChatSettings(patch: Partial<SettingsDialogProps> = {}) {
    const p = settingsDialogProps({ vaultTaxonomy: taxonomy, ...patch });
    m = await renderInDocument(
      <AuthContext.Provider value={authValue()}>
        <SettingsDialog {...p} />
      </AuthContext.Provider>,
    );
    await click(buttonNamed(m.container, 'Chat SettingsPrompts · templates · chat prefs'));
    return p;
  }
  async function addCategory(name: string) {
    await click(buttonNamed(m!.container, 'Add new category'));
    await typeInto(document.querySelector<HTMLInputElement>('input[placeholder="e.g. Product"]')!, name);
    await click(buttonNamed(document.body, 'Add category'));
  }
  const editorAlert = () => m!.container.querySelector('.prompt-creation-panel [role="alert"]')?.textContent;
  const close = async (how: 'button' | 'backdrop') => {
    await click(how === 'button' ? buttonNamed(m!.container, 'Close settings') : m!.container.querySelector('.qv-modal-backdrop')!);
    await settle();
  };

  it.each([
    ['Cancel', 'stays on Chat Settings with the new category', true],
    ['Discard', 'goes to Account', false],
  ])('moving to another page asks first; %s %s', async (given, _, stays) => {
    answer = given;
    await openChatSettings();
    await addCategory('Product');
    await click(buttonNamed(m!.container, 'AccountSign in for AI chat'));
    await settle();
    expect(questions().map((q) => q.message)).toEqual([UNSAVED_EDITS_LEAVE_QUESTION]);
    expect(m!.container.textContent!.includes('Product')).toBe(stays);
    expect(m!.container.querySelector('.settings-advanced') !== null).toBe(!stays);
  });

  it('closes at once when nothing is unsaved', async () => {
    const p = await openChatSettings();
    await close('button');
    expect(questions()).toEqual([]);
    expect(p.onClose).toHaveBeenCalledTimes(1);
  });

  it('asks Save, Discard or Cancel; Cancel keeps the new category on screen, Discard closes without writing', async () => {
    const p = await openChatSettings();
    await addCategory('Product');
    await close('backdrop');
    expect(questions()).toEqual([
      { message: UNSAVED_EDITS_QUESTION, title: 'Unsaved changes', kind: 'warning', buttons: { custom: ['Save', 'Discard', 'Cancel'] } },
    ]);
    expect(p.onClose).not.toHaveBeenCalled();
    expect(m!.container.textContent).toContain('Product');
    answer = 'Discard';
    await close('button');
    expect(p.onClose).toHaveBeenCalledTimes(1);
    expect(writes('replace_vault_taxonomy')).toEqual([]);
  });

  it('Save writes the whole list and then closes; a refused write keeps Settings open with its reason', async () => {
    const refreshVaultTaxonomy = vi.fn(async () => undefined);
    const p = await openChatSettings({ refreshVaultTaxonomy });
    await addCategory('Product');
    answer = 'Save';
    fakeShell.answer('replace_vault_taxonomy', () => Promise.reject('Vault index is locked'));
    await close('button');
    expect(p.onClose).not.toHaveBeenCalled();
    expect(editorAlert()).toBe('Vault index is locked');
    fakeShell.answer('replace_vault_taxonomy', () => null);
    await close('button');
    expect(writes('replace_vault_taxonomy').at(-1)).toEqual({
      categories: [
        { label: 'Product', rolePrompt: '', tags: [] },
        { label: 'Finance', rolePrompt: '', tags: [] },
      ],
    });
    expect(refreshVaultTaxonomy).toHaveBeenCalled();
    expect(p.onClose).toHaveBeenCalledTimes(1);
  });

  it('asks the same for a new prompt template, and Save refuses an unnamed one', async () => {
    const p = await openChatSettings();
    await click([...m!.container.querySelectorAll('[role="tab"]')].find((t) => t.textContent === 'Prompt templates')!);
    await click(buttonNamed(m!.container, 'Add new template'));
    answer = 'Save';
    await close('button');
    expect(questions()).toHaveLength(1);
    expect(writes('replace_vault_prompt_templates')).toEqual([]);
    expect(editorAlert()).toBe('Template name is required.');
    expect(p.onClose).not.toHaveBeenCalled();
  });
});
