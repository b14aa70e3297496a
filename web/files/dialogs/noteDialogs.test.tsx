import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeShell } from '../../shell/testing/fakeShell';
import { buttonNamed, click, renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import type { VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';

vi.mock('../../shell/ipc', async () => {
  const { fakeShell } = await import('../../shell/testing/fakeShell');
  return { invoke: fakeShell.invoke, listen: fakeShell.listen, hasShellBridge: () => true };
});
const { VaultIntakeDialogProvider } = await import('../intake/VaultIntakeDialogProvider');
const { SaveClassifiedNoteDialog } = await import('./SaveClassifiedNoteDialog');
const { NoteDetailsDialog } = await import('./NoteDetailsDialog');
const { SuggestedTagChips } = await import('./SuggestedTagChips');

async function typeInto(el: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string) {
  const proto = Object.getPrototypeOf(el) as object;
  const setter = Object.getOwnPropertyDescriptor(proto, 'value')!.set!;
  await act(async () => {
    setter.call(el, value);
    el.dispatchEvent(new Event(el instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
  });
}

function field(root: HTMLElement, label: string): HTMLInputElement {
  const found = [...root.querySelectorAll('label')].find((l) => l.querySelector('span')?.textContent?.startsWith(label));
  if (!found) throw new Error(`no field ${label}`);
  return found.querySelector('input, textarea, select') as HTMLInputElement;
}

const preview = (root: HTMLElement) => root.querySelector('pre.qv-yaml-preview')?.textContent ?? '';
const today = new Date().toISOString().slice(0, 10);
const taxonomy: VaultTaxonomyCategory[] = [{ id: 1, label: 'Research', rolePrompt: '', sortOrder: 0, tags: ['paper', 'lab'] }];

describe('the note dialogs', () => {
  let m: Mounted | undefined;
  beforeEach(() => fakeShell.reset());
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('a classified save follows the body, checks its own rules and sends the fields in order', async () => {
    const onSaved = vi.fn();
    const onClose = vi.fn();
    fakeShell.answer('save_classified_vault_markdown', () => ({ relativePath: 'Research/quarterly-plan.md', touchedPaths: ['Research/quarterly-plan.md'] }));
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog open onClose={onClose} vaultRoot="/v" defaultParentRelative="inbox" onSaved={onSaved} vaultTaxonomy={taxonomy} />
      </VaultIntakeDialogProvider>,
    );
    const root = m.container;
    expect(root.querySelector('#save-classified-title')?.textContent).toBe('Save classified note');
    expect(field(root, 'File name').value).toBe('note');
    await click(buttonNamed(root, 'Save file'));
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('Title is required. Paste content with a heading, or type a title.');

    await typeInto(field(root, 'Markdown body'), '# Quarterly plan\n\nNumbers.');
    expect([field(root, 'Title').value, field(root, 'File name').value]).toEqual(['Quarterly plan', 'quarterly-plan']);
    await typeInto(field(root, 'Type'), 'master');
    expect(preview(root)).toContain('category: (category)\nversion: (assigned on save)\nstatus: current');
    await click(buttonNamed(root, 'Save file'));
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('Choose a category for master documents.');
    expect(fakeShell.calls).toEqual([]);

    await typeInto(field(root, 'Category'), 'Research');
    await click([...root.querySelectorAll('button')].find((b) => b.textContent === 'lab')!);
    expect(field(root, 'Tags').value).toBe('lab');
    await click(buttonNamed(root, 'Save file'));
    expect(fakeShell.calls).toEqual([
      {
        cmd: 'save_classified_vault_markdown',
        args: {
          vaultRoot: '/v',
          parentRelative: 'inbox',
          fileStem: 'quarterly-plan',
          body: '# Quarterly plan\n\nNumbers.',
          frontMatterJson: `{"title":"Quarterly plan","source":"manual","type":"master","date":"${today}","tags":["lab"],"category":"Research"}`,
        },
      },
    ]);
    expect(onSaved).toHaveBeenCalledWith('Research/quarterly-plan.md', ['Research/quarterly-plan.md']);
    expect(onClose).toHaveBeenCalled();
  });

  it("an imported file's front matter is saved in one write that keeps the file's key order", async () => {
    const onSaved = vi.fn();
    fakeShell.answer('save_classified_vault_markdown', () => ({ relativePath: 'inbox/field-notes.md', touchedPaths: ['inbox/field-notes.md'] }));
    const file: [string, unknown][] = [
      ['title', 'Field notes'],
      ['date', '2025-03-04'],
      ['author', 'Ana Li'],
      ['tags', ['site', 'survey']],
    ];
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog
          open
          onClose={() => undefined}
          vaultRoot="/v"
          defaultParentRelative="inbox"
          initialBody="# Field notes\n\nDay one."
          initialTitle="Field notes"
          initialDate="2025-03-04"
          initialTagsComma="site, survey"
          fileFrontMatter={file}
          onSaved={onSaved}
          vaultTaxonomy={[]}
        />
      </VaultIntakeDialogProvider>,
    );
    await click(buttonNamed(m.container, 'Save file'));
    expect(fakeShell.commands()).toEqual(['save_classified_vault_markdown']);
    expect(fakeShell.calls[0].args).toMatchObject({
      keepKeyOrder: true,
      frontMatterJson: '{"title":"Field notes","date":"2025-03-04","author":"Ana Li","tags":["site","survey"],"source":"manual","type":"note"}',
    });
    expect(onSaved).toHaveBeenCalledWith('inbox/field-notes.md', ['inbox/field-notes.md']);
  });

  it('a blocked body is not saved; a failed save keeps the form and shows the message', async () => {
    fakeShell.answer('save_classified_vault_markdown', () => Promise.reject('A file named "x.md" already exists in that folder. Choose a different title.'));
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog
          open
          onClose={() => undefined}
          vaultRoot="/v"
          defaultParentRelative=""
          initialTitle="X"
          initialBody={'a\u0000b'}
          onSaved={() => undefined}
          vaultTaxonomy={[]}
        />
      </VaultIntakeDialogProvider>,
    );
    const root = m.container;
    await click(buttonNamed(root, 'Save file'));
    expect(document.querySelector('#vault-intake-notice-title')?.textContent).toBe("Can't save this note");
    await click(buttonNamed(document.body, 'OK'));
    expect(fakeShell.calls).toEqual([]);
    await typeInto(field(root, 'Markdown body'), 'fine');
    await click(buttonNamed(root, 'Save file'));
    expect(root.querySelector('[role="alert"]')?.textContent).toBe('A file named "x.md" already exists in that folder. Choose a different title.');
    expect(field(root, 'Title').value).toBe('X');
    expect(buttonNamed(root, 'Save file').disabled).toBe(false);
  });

  it('a save the read-only drive refuses says so in a sentence, the system text as a detail', async () => {
    fakeShell.answer('save_classified_vault_markdown', () => Promise.reject('Read-only file system (os error 30)'));
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog
          open
          onClose={() => undefined}
          vaultRoot="/v"
          defaultParentRelative=""
          initialTitle="X"
          onSaved={() => undefined}
          vaultTaxonomy={[]}
        />
      </VaultIntakeDialogProvider>,
    );
    await click(buttonNamed(m.container, 'Save file'));
    expect(m.container.querySelector('[role="alert"]')?.textContent).toBe(
      'The drive that holds the vault folder is read-only, so nothing can be written there. Make it writable, or keep your notes on another drive. (System message: Read-only file system, os error 30.)',
    );
  });

  it('pasted web content lands in the body as Markdown and names the note', async () => {
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog open onClose={() => undefined} vaultRoot="/v" defaultParentRelative="" onSaved={() => undefined} vaultTaxonomy={[]} />
      </VaultIntakeDialogProvider>,
    );
    const body = field(m.container, 'Markdown body') as unknown as HTMLTextAreaElement;
    const clip: Record<string, string> = {
      'text/html': '<h2>Team Sync</h2><p>Some <strong>bold</strong> news</p>',
      'text/plain': 'Team Sync\nSome bold news',
    };
    const data = { getData: (type: string) => clip[type] ?? '' };
    const paste = new Event('paste', { bubbles: true, cancelable: true }) as ClipboardEvent;
    Object.defineProperty(paste, 'clipboardData', { value: data });
    await act(async () => void body.dispatchEvent(paste));
    expect(paste.defaultPrevented).toBe(true);
    expect(body.value).toBe('## Team Sync\n\nSome **bold** news');
    expect([field(m.container, 'Title').value, field(m.container, 'File name').value]).toEqual(['Team Sync', 'team-sync']);
  });

  it('the compiled-prompt variant and a new form session', async () => {
    const props = { open: true, onClose: () => undefined, vaultRoot: '/v', defaultParentRelative: '', onSaved: () => undefined, vaultTaxonomy: [] };
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog {...props} variant="compiled-prompt" initialDocType="prompt" initialBody="Compiled" formSessionKey={1} />
      </VaultIntakeDialogProvider>,
    );
    const root = m.container;
    expect(root.querySelector('#save-classified-title')?.textContent).toBe('Save compiled prompt');
    expect(field(root, 'File name').value).toBe('prompt');
    await typeInto(field(root, 'File name'), 'mine');
    await m.rerender(
      <VaultIntakeDialogProvider>
        <SaveClassifiedNoteDialog {...props} variant="compiled-prompt" initialDocType="prompt" initialBody="Compiled" formSessionKey={2} />
      </VaultIntakeDialogProvider>,
    );
    expect(field(root, 'File name').value).toBe('prompt');
  });

  it('the details dialog fills from the note, keeps a custom type and clears a category with an empty text', async () => {
    const onApplied = vi.fn();
    fakeShell.answer('apply_vault_note_details', () => ({ relativePath: 'plan.md', touchedPaths: ['plan.md'] }));
    const markdown = '---\ntitle: Plan\ntype: Master\ncategory: Ops\ndate: 2024-01-05\ntags: [a, b]\n---\n\n# Plan\n';
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <NoteDetailsDialog
          open
          onClose={() => undefined}
          vaultRoot="/v"
          relativePath="Ops/plan.md"
          markdownContent={markdown}
          onApplied={onApplied}
          vaultTaxonomy={[]}
        />
      </VaultIntakeDialogProvider>,
    );
    const root = m.container;
    expect([
      field(root, 'Title').value,
      field(root, 'Type').value,
      field(root, 'Category').value,
      field(root, 'Date').value,
      field(root, 'Tags').value,
    ]).toEqual(['Plan', 'Master', 'Ops', '2024-01-05', 'a, b']);
    await typeInto(field(root, 'Category'), '');
    await click(buttonNamed(root, 'Save file details'));
    expect(fakeShell.calls[0]).toEqual({
      cmd: 'apply_vault_note_details',
      args: {
        vaultRoot: '/v',
        relativePath: 'Ops/plan.md',
        fullContent: markdown,
        frontMatterJson: '{"title":"Plan","source":"manual","type":"Master","date":"2024-01-05","tags":["a","b"],"category":""}',
      },
    });
    expect(onApplied).toHaveBeenCalledWith('plan.md', ['plan.md']);
  });

  it('the details dialog asks the intake check only for unsaved edits', async () => {
    fakeShell.answer('apply_vault_note_details', () => ({ relativePath: 'n.md', touchedPaths: [] }));
    const markdown = `---\ntitle: Big\n---\n\n${'x'.repeat(100_001)}`;
    const dialog = (unsavedEdits: boolean) => (
      <VaultIntakeDialogProvider>
        <NoteDetailsDialog
          open
          onClose={() => undefined}
          vaultRoot="/v"
          relativePath="n.md"
          markdownContent={markdown}
          onApplied={() => undefined}
          vaultTaxonomy={[]}
          unsavedEdits={unsavedEdits}
        />
      </VaultIntakeDialogProvider>
    );
    m = await renderInDocument(dialog(true));
    await click(buttonNamed(m.container, 'Save file details'));
    expect(document.querySelector('#vault-intake-notice-title')?.textContent).toBe('Large note');
    await click(buttonNamed(document.body, 'Cancel'));
    expect(fakeShell.calls).toEqual([]);
    await m.unmount();
    m = await renderInDocument(dialog(false));
    await click(buttonNamed(m.container, 'Save file details'));
    expect(fakeShell.commands()).toEqual(['apply_vault_note_details']);
  });

  it('Escape, the backdrop and the close button close a dialog', async () => {
    const onClose = vi.fn();
    m = await renderInDocument(
      <VaultIntakeDialogProvider>
        <NoteDetailsDialog open onClose={onClose} vaultRoot="/v" relativePath="n.md" markdownContent="# n" onApplied={() => undefined} vaultTaxonomy={[]} />
      </VaultIntakeDialogProvider>,
    );
    const e = new KeyboardEvent('keydown', { key: 'Escape', cancelable: true });
    await act(async () => void window.dispatchEvent(e));
    expect(e.defaultPrevented).toBe(true);
    await click(m.container.querySelector('.qv-modal-backdrop')!);
    await click(buttonNamed(m.container, 'Close'));
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe('SuggestedTagChips', () => {
  let m: Mounted | undefined;
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  it('marks chosen tags without regard to case and toggles them', async () => {
    const onChange = vi.fn();
    m = await renderInDocument(<SuggestedTagChips category=" Marketing " tagsComma="Campaign, seo" onTagsCommaChange={onChange} vaultTaxonomy={[]} />);
    const chips = [...m.container.querySelectorAll('button')];
    expect(chips.map((c) => [c.textContent, c.getAttribute('aria-pressed')])).toEqual([
      ['campaign', 'true'],
      ['content', 'false'],
      ['social', 'false'],
      ['email', 'false'],
      ['seo', 'true'],
    ]);
    expect(m.container.querySelector('strong')?.textContent).toBe('Marketing');
    await click(chips[0]);
    expect(onChange).toHaveBeenLastCalledWith('seo');
    await click(chips[1]);
    expect(onChange).toHaveBeenLastCalledWith('Campaign, seo, content');
  });

  it('shows nothing for a category without suggestions', async () => {
    m = await renderInDocument(<SuggestedTagChips category="Unknown" tagsComma="" onTagsCommaChange={() => undefined} vaultTaxonomy={[]} />);
    expect(m.container.innerHTML).toBe('');
  });
});
