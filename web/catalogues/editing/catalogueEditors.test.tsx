import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { CategoriesEditor } from '../categories/CategoriesEditor';
import { AutomationSettingsPanel } from '../automation/AutomationSettingsPanel';
import type { VaultAutomationPrefs, VaultTaxonomyCategory } from '../catalogueTypes';

let mounted: Mounted | null = null;
afterEach(async () => {
  await mounted?.unmount();
  mounted = null;
});

async function typeInto(input: HTMLInputElement, value: string) {
  await act(async () => {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
    setter?.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}

const taxonomy: VaultTaxonomyCategory[] = [
  { id: 1, label: 'Finance', rolePrompt: 'You are a careful accountant.', sortOrder: 0, tags: ['tax'] },
  { id: 2, label: 'Legal', rolePrompt: 'You are a contracts lawyer.', sortOrder: 1, tags: [] },
];

describe('CategoriesEditor', () => {
  it('keeps the stored role texts when a tag edit is saved', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const toasts: string[] = [];
    let reloads = 0;
    mounted = await renderInDocument(
      <CategoriesEditor
        libraryFolderPath="/v"
        taxonomy={taxonomy}
        onReload={async () => {
          reloads += 1;
        }}
        onToast={(m) => toasts.push(m)}
        call={async (cmd, args) => {
          calls.push([cmd, args]);
          return null;
        }}
      />,
    );
    const { container } = mounted;
    await click(container.querySelectorAll('.catalogue-row-toggle')[0]);
    await typeInto(container.querySelector<HTMLInputElement>('input[placeholder="voice, guidelines, logo"]')!, 'tax; audit');
    expect(container.textContent).toContain('Unsaved');
    await click(buttonNamed(container, 'Save category'));
    expect(calls).toHaveLength(1);
    expect(calls[0][0]).toBe('replace_vault_taxonomy');
    expect(JSON.parse(calls[0][1].payloadJson as string)).toEqual({
      categories: [
        { label: 'Finance', rolePrompt: 'You are a careful accountant.', tags: ['tax', 'audit'] },
        { label: 'Legal', rolePrompt: 'You are a contracts lawyer.', tags: [] },
      ],
    });
    expect(reloads).toBe(1);
    expect(toasts).toEqual(['"Finance" saved.']);
  });

  it('writes nothing while the category list failed to load, and shows why', async () => {
    const calls: string[] = [];
    mounted = await renderInDocument(
      <CategoriesEditor
        libraryFolderPath="/v"
        taxonomy={[]}
        loadError="Vault index is locked"
        onReload={async () => undefined}
        onToast={() => undefined}
        call={async (cmd) => {
          calls.push(cmd);
          return null;
        }}
      />,
    );
    const { container } = mounted;
    expect(container.querySelector('[role="alert"]')?.textContent).toBe('Vault index is locked');
    await click(buttonNamed(container, 'Add new category'));
    await typeInto(document.querySelector<HTMLInputElement>('input[placeholder="e.g. Product"]')!, 'Product');
    await click(buttonNamed(document.body, 'Add category'));
    await click(buttonNamed(container, 'Save category'));
    expect(calls).toEqual([]);
    expect(container.querySelector('[role="alert"]')?.textContent).toBe('Vault index is locked');
  });
});

describe('AutomationSettingsPanel', () => {
  it.each([
    [19, true, 'Reviewed saves: 19 / 20'],
    [20, false, 'Reviewed saves: 20 / 20 · Silent save allowed'],
  ])('at %i reviewed saves the silent box disabled is %s', async (count, disabled, line) => {
    const prefs: VaultAutomationPrefs = { manualClassifiedSaveCount: count, silentVaultSaveEnabled: false, aiTaxonomyPrefillEnabled: true };
    const patches: unknown[] = [];
    mounted = await renderInDocument(
      <AutomationSettingsPanel
        vaultRoot="/v"
        onToast={() => undefined}
        onPrefsChanged={async () => undefined}
        client={{
          getVaultAutomationPrefs: async () => prefs,
          setVaultAutomationPrefs: async (_root, patch) => {
            patches.push(patch);
            return { ...prefs, ...patch };
          },
        }}
      />,
    );
    const { container } = mounted;
    await act(async () => undefined);
    expect(container.querySelector('[data-testid="automation-count"]')?.textContent).toBe(line);
    const boxes = container.querySelectorAll<HTMLInputElement>('input[type="checkbox"]');
    expect(boxes[1].disabled).toBe(disabled);
    await click(boxes[0]);
    expect(patches).toEqual([{ aiTaxonomyPrefillEnabled: false }]);
  });

  it('shows a failed load in place of the panel', async () => {
    mounted = await renderInDocument(
      <AutomationSettingsPanel
        vaultRoot="/v"
        onToast={() => undefined}
        onPrefsChanged={async () => undefined}
        client={{
          getVaultAutomationPrefs: async () => {
            throw 'no index';
          },
          setVaultAutomationPrefs: async () => {
            throw 'unused';
          },
        }}
      />,
    );
    await act(async () => undefined);
    expect(mounted.container.textContent).toBe('Could not load vault automation prefs: no index');
  });
});
