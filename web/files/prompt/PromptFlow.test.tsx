import { act } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { PromptFlow } from './PromptFlow';
import type { PromptFlowProps } from './PromptFlow';
import type { RankedMatch } from '../search/searchRanking';
import { builtInOutputPresets } from '../../catalogues/presets/builtInOutputPresets';
import { FinishPromptDialog } from './PromptDialogs';
import type { VaultPromptTemplate } from '../../catalogues/catalogueTypes';

vi.mock('../../shell/window/platform', () => ({ isDesktopShell: () => true }));

let mounted: Mounted | null = null;
afterEach(async () => {
  await mounted?.unmount();
  mounted = null;
});

const match = (path: string): RankedMatch => ({
  hit: { relativePath: path, score: 1 },
  entry: { entryType: 'markdown', relativePath: path, name: path },
  reason: 'keyword' as RankedMatch['reason'],
});

const settle = () => act(async () => new Promise((r) => setTimeout(r, 0)));

async function choose(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('PromptFlow', () => {
  it('reads the ticked notes, writes only changed ones, suggests the role and copies the compiled prompt', async () => {
    const notes: Record<string, string> = {
      'a.md': '---\ncategory: Finance\ntags:\n  - tax\n---\n\nBudget for the quarter ahead.',
      'b.md': 'Loose note text here.',
      'c.md': 'Not ticked.',
    };
    const calls: [string, Record<string, unknown>][] = [];
    const copied: string[] = [];
    const events: string[] = [];
    const props: PromptFlowProps = {
      request: { ranked: ['a.md', 'b.md', 'c.md'].map(match), manualSelection: ['a.md', 'b.md'] },
      vaultRoot: '/v',
      vaultTaxonomy: [{ id: 1, label: 'Finance', rolePrompt: 'You are a careful accountant.', sortOrder: 0, tags: ['tax', 'budget'] }],
      vaultPromptOutputPresets: [...builtInOutputPresets],
      vaultPromptTemplates: [],
      onBusyChange: () => undefined,
      onDone: () => events.push('done'),
      onStatus: (m) => events.push(`status:${m}`),
      onError: (m) => events.push(`error:${m}`),
      onNotesRewritten: (paths) => events.push(`rewritten:${paths.join(',')}`),
      onAddCompiledPromptToChat: () => undefined,
      onSaveCompiledPrompt: (p) => events.push(`save:${p.title}:${p.category}`),
      onTemplateSaved: () => undefined,
      onCopied: () => events.push('copied'),
    };
    mounted = await renderInDocument(
      <PromptFlow
        {...props}
        call={async (cmd: string, args: Record<string, unknown>) => {
          calls.push([cmd, args]);
          return cmd === 'read_vault_markdown_file' ? notes[args.relativePath as string] : null;
        }}
        writeClipboard={async (t) => {
          copied.push(t);
        }}
      />,
    );
    await settle();
    expect(calls.map((c) => c[1].relativePath)).toEqual(['a.md', 'b.md']);
    await click(buttonNamed(document.body, 'Save & continue'));
    expect(document.body.textContent).toContain('Every file needs a category. Missing for: b.md');
    const rows = document.querySelectorAll('[data-testid="prompt-file-row"] .catalogue-row-toggle');
    await click(rows[1]);
    await choose(document.querySelector<HTMLSelectElement>('select[required]')!, 'Finance');
    await click(buttonNamed(document.body, 'Save & continue'));
    await settle();
    const writes = calls.filter((c) => c[0] === 'write_vault_markdown_file');
    expect(writes.map((c) => c[1].relativePath)).toEqual(['b.md']);
    expect(writes[0][1].content).toMatch(
      /^---\ntitle: b\nsource: import\ntype: upload\ndate: \d{4}-\d\d-\d\d\ncategory: Finance\ntags: \[\]\n---\n\nLoose note text here\.$/,
    );
    expect(events).toContain('rewritten:b.md');
    expect(document.querySelector<HTMLSelectElement>('select[aria-label="Role"]')!.value).toBe('Finance');
    await click(buttonNamed(document.body, 'Copy to clipboard'));
    await settle();
    expect(copied).toEqual([
      'You are a careful accountant.\n\nOutput format preference:\n' +
        builtInOutputPresets[0].instruction +
        '\n\n2 documents for this chat\n\nDocument 1:\ntags: tax · category: Finance\n\nBudget for the quarter ahead.\n\nDocument 2:\ncategory: Finance\n\nLoose note text here.',
    ]);
    expect(events).toContain('copied');
    await click(buttonNamed(document.body, 'Yes, save…'));
    expect(events.at(-1)).toMatch(/^save:Compiled prompt .+:Finance$/);
  });
});

describe('FinishPromptDialog', () => {
  const template = (leadQuestion: string): VaultPromptTemplate => ({
    stableKey: 'fin',
    label: 'Finance helper',
    roleCategoryLabel: 'Finance',
    templateRolePrompt: 'You check the figures.',
    templateTags: [],
    leadQuestion,
    outputStableKey: 'markdown',
    sortOrder: 0,
  });
  const view = (templates: VaultPromptTemplate[]) => (
    <FinishPromptDialog
      open
      onClose={() => undefined}
      vaultTaxonomy={[{ id: 1, label: 'Finance', rolePrompt: 'You are a careful accountant.', sortOrder: 0, tags: [] }]}
      vaultPromptOutputPresets={[...builtInOutputPresets]}
      vaultPromptTemplates={templates}
      suggestedRoleCategory="Finance"
      onSaveTemplate={async () => undefined}
      onCompileToClipboard={() => undefined}
      onAddCompiledToChat={() => undefined}
    />
  );
  const request = () => document.querySelector<HTMLTextAreaElement>('textarea')!;

  it('keeps the typed choices through a reload of the same templates, and starts afresh when the auto template changes', async () => {
    mounted = await renderInDocument(view([template('Work through:')]));
    expect(request().value).toBe('Work through:');
    await act(async () => {
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!.call(request(), 'My own question');
      request().dispatchEvent(new Event('input', { bubbles: true }));
    });
    await mounted.rerender(view([template('Work through:')]));
    expect(request().value).toBe('My own question');
    await mounted.rerender(view([template('Check these:')]));
    expect(request().value).toBe('Check these:');
  });
});
