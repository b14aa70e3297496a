import { act } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { builtInOutputPresets } from '../../catalogues/presets/builtInOutputPresets';
import { FakeShell } from '../../shell/testing/fakeShell';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { loadCatalogueList, useVaultCatalogues, type CatalogueListKind, type VaultCatalogues } from './vaultCatalogues';

const category = { id: 1, label: 'Ops', rolePrompt: '', sortOrder: 0, tags: ['x'] };
const preset = { stableKey: 'k', label: 'K', instruction: 'i', sortOrder: 0 };
const command = {
  taxonomy: 'list_vault_taxonomy',
  promptOutputPresets: 'list_vault_prompt_output_presets',
  promptTemplates: 'list_vault_prompt_templates',
} as const;

describe('loading one catalogue list', () => {
  it.each<{ kind: CatalogueListKind; reply: 'rows' | 'empty' | 'fail'; list: unknown[]; error: string | null }>([
    { kind: 'taxonomy', reply: 'rows', list: [category], error: null },
    { kind: 'taxonomy', reply: 'empty', list: [], error: null },
    { kind: 'taxonomy', reply: 'fail', list: [], error: 'db locked' },
    { kind: 'promptOutputPresets', reply: 'rows', list: [preset], error: null },
    { kind: 'promptOutputPresets', reply: 'empty', list: [...builtInOutputPresets], error: null },
    { kind: 'promptOutputPresets', reply: 'fail', list: [...builtInOutputPresets], error: 'db locked' },
    { kind: 'promptTemplates', reply: 'empty', list: [], error: null },
    { kind: 'promptTemplates', reply: 'fail', list: [], error: 'db locked' },
  ])('$kind with $reply', async ({ kind, reply, list, error }) => {
    const shell = new FakeShell();
    shell.answer(command[kind], () => {
      if (reply === 'fail') throw 'db locked';
      return reply === 'empty' ? [] : kind === 'taxonomy' ? [category] : [preset];
    });
    expect(await loadCatalogueList(kind, '/v', shell.invoke)).toEqual({ list, error });
    expect(shell.calls).toEqual([{ cmd: command[kind], args: { vaultRoot: '/v' } }]);
  });

  it.each<CatalogueListKind>(['taxonomy', 'promptOutputPresets', 'promptTemplates'])('%s without a vault is empty and calls nothing', async (kind) => {
    const shell = new FakeShell();
    expect(await loadCatalogueList(kind, null, shell.invoke)).toEqual({ list: [], error: null });
    expect(shell.calls).toEqual([]);
  });
});

describe('useVaultCatalogues', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  function Probe({ root, shell, out }: { root: string | null; shell: FakeShell; out: { current?: VaultCatalogues } }) {
    out.current = useVaultCatalogues(root, shell.invoke);
    return null;
  }

  it('drops a reply for a root that is no longer open', async () => {
    const shell = new FakeShell();
    const pending = new Map<string, (v: unknown) => void>();
    shell.answer('list_vault_taxonomy', (args) => new Promise((resolve) => pending.set(String(args.vaultRoot), resolve)));
    shell.answer('list_vault_prompt_output_presets', () => []);
    shell.answer('list_vault_prompt_templates', () => {
      throw new Error('no table');
    });
    const out: { current?: VaultCatalogues } = {};
    m = await renderInDocument(<Probe root="/a" shell={shell} out={out} />);
    await m.rerender(<Probe root="/b" shell={shell} out={out} />);
    await act(async () => pending.get('/b')?.([{ ...category, label: 'B' }]));
    await act(async () => pending.get('/a')?.([{ ...category, label: 'A' }]));
    expect(out.current?.vaultTaxonomy.map((c) => c.label)).toEqual(['B']);
    expect(out.current?.vaultPromptOutputPresets).toEqual(builtInOutputPresets);
    expect(out.current?.vaultPromptTemplates).toEqual([]);
    expect(out.current?.vaultCatalogueLoadErrors).toEqual({ taxonomy: null, promptOutputPresets: null, promptTemplates: 'no table' });

    shell.answer('list_vault_prompt_templates', () => [{ stableKey: 's' }]);
    await act(async () => out.current?.refreshVaultPromptTemplates());
    expect(out.current?.vaultPromptTemplates).toEqual([{ stableKey: 's' }]);
    expect(out.current?.vaultCatalogueLoadErrors.promptTemplates).toBeNull();

    await m.rerender(<Probe root={null} shell={shell} out={out} />);
    expect(out.current?.vaultTaxonomy).toEqual([]);
    expect(out.current?.vaultPromptOutputPresets).toEqual([]);
  });
});
