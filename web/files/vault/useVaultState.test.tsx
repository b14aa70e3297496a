import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { deferred } from '../testing/deferred';
import { FakeShell } from '../../shell/testing/fakeShell';
import { renderInDocument, type Mounted } from '../../shell/testing/renderInDocument';
import { bulkImportPaths, bulkImportQuestion, useVaultState, type VaultState } from './useVaultState';

const note = (relativePath: string) => ({ entryType: 'markdown', relativePath, name: relativePath });

describe('useVaultState', () => {
  let m: Mounted | undefined;
  let shell: FakeShell;
  const out: { current?: VaultState } = {};

  function Probe() {
    out.current = useVaultState(shell.invoke, shell.listen);
    return null;
  }

  beforeEach(() => {
    localStorage.clear();
    shell = new FakeShell();
    shell.answer('get_default_vault_path', () => '/home/me/Documents/QuillstackVault');
    shell.answer('list_vault_taxonomy', () => []);
    shell.answer('list_vault_prompt_output_presets', () => []);
    shell.answer('list_vault_prompt_templates', () => []);
  });
  afterEach(async () => {
    await m?.unmount();
    m = undefined;
  });

  const mount = async () => {
    m = await renderInDocument(<Probe />);
    await act(async () => undefined);
    return out.current!;
  };

  it('restores a root saved under an earlier key and moves it over', async () => {
    localStorage.setItem('quorVale.vaultRoot', '/v');
    shell.answer('vault_root_is_accessible', ({ vaultRoot }) => vaultRoot === '/v');
    shell.answer('list_vault_entries', () => [note('a.md')]);
    const v = await mount();
    expect([v.saveFolderRoot, v.bootstrapDone, v.suggestedDefaultPath, v.error]).toEqual(['/v', true, null, null]);
    expect(v.entries).toEqual([note('a.md')]);
    expect(localStorage.getItem('quillstack.saveFolderRoot')).toBe('/v');
    expect(localStorage.getItem('quorVale.vaultRoot')).toBeNull();
  });

  it('forgets a root that is gone and offers the default path', async () => {
    localStorage.setItem('quillstack.saveFolderRoot', '/gone');
    localStorage.setItem('mirrowen.saveFolderRoot', '/older');
    shell.answer('vault_root_is_accessible', () => false);
    const v = await mount();
    expect([v.saveFolderRoot, v.suggestedDefaultPath, v.error, v.bootstrapDone]).toEqual([null, '/home/me/Documents/QuillstackVault', null, true]);
    expect(localStorage.getItem('quillstack.saveFolderRoot')).toBe('');
    expect(localStorage.getItem('mirrowen.saveFolderRoot')).toBeNull();
    expect(shell.commands()).not.toContain('list_vault_entries');
  });

  it('a failed start-up call becomes the error and still ends the restore', async () => {
    shell.answer('get_default_vault_path', () => {
      throw 'No Documents folder';
    });
    const v = await mount();
    expect([v.error, v.bootstrapDone, v.suggestedDefaultPath]).toEqual(['No Documents folder', true, null]);
  });

  it.each([
    {
      name: 'a not-accessible listing keeps the vault and its listing open and names the folder gone',
      message: 'That folder is not accessible: No such file or directory (os error 2)',
      after: { root: '/v', lost: '/v', error: null, suggested: null, stored: '/v', entries: [note('a.md')] },
    },
    {
      name: 'any other listing failure shows its text and keeps the vault',
      message: 'database is locked',
      after: { root: '/v', lost: null, error: 'database is locked', suggested: null, stored: '/v', entries: [] },
    },
  ])('$name', async ({ message, after }) => {
    localStorage.setItem('quillstack.saveFolderRoot', '/v');
    shell.answer('vault_root_is_accessible', () => true);
    shell.answer('list_vault_entries', () => [note('a.md')]);
    await mount();
    shell.answer('list_vault_entries', () => {
      throw message;
    });
    await act(async () => out.current!.refreshFiles());
    const v = out.current!;
    expect({
      root: v.saveFolderRoot,
      lost: v.lostVaultRoot,
      error: v.error,
      suggested: v.suggestedDefaultPath,
      stored: localStorage.getItem('quillstack.saveFolderRoot'),
      entries: v.entries,
    }).toEqual(after);
    expect(v.loading).toBe(false);
  });

  it('a folder put back clears the loss at the next listing; closing a lost vault offers the default path', async () => {
    localStorage.setItem('quillstack.saveFolderRoot', '/v');
    shell.answer('vault_root_is_accessible', () => true);
    shell.answer('list_vault_entries', () => {
      throw 'That folder is not accessible: No such file or directory (os error 2)';
    });
    await mount();
    expect(out.current!.lostVaultRoot).toBe('/v');
    shell.answer('list_vault_entries', () => [note('back.md')]);
    await act(async () => out.current!.refreshFiles());
    expect([out.current!.lostVaultRoot, out.current!.entries]).toEqual([null, [note('back.md')]]);

    shell.answer('list_vault_entries', () => {
      throw 'That folder is not accessible: gone again';
    });
    await act(async () => out.current!.refreshFiles());
    const path = deferred<unknown>();
    shell.answer('get_default_vault_path', () => path.promise);
    await act(async () => void out.current!.closeLostVault());
    expect([out.current!.saveFolderRoot, out.current!.lostVaultRoot, out.current!.entries]).toEqual([null, null, []]);
    expect(localStorage.getItem('quillstack.saveFolderRoot')).toBe('');
    await act(async () => path.resolve('/home/me/Documents/QuillstackVault'));
    expect([out.current!.suggestedDefaultPath, out.current!.error]).toEqual(['/home/me/Documents/QuillstackVault', null]);
  });

  it('lists again when the watched folder changes and when the window gets the focus back', async () => {
    localStorage.setItem('quillstack.saveFolderRoot', '/v');
    shell.answer('vault_root_is_accessible', () => true);
    let listing = [note('a.md')];
    shell.answer('list_vault_entries', () => listing);
    await mount();
    expect(shell.calls.filter((c) => c.cmd === 'watch_vault_folder').map((c) => c.args)).toEqual([{ vaultRoot: '/v' }]);
    const cases = [
      { what: 'another vault changed', act: () => shell.emit('vault://changed', { vaultRoot: '/other' }), lists: false },
      { what: 'this vault changed', act: () => shell.emit('vault://changed', { vaultRoot: '/v' }), lists: true },
      { what: 'the window focused', act: () => window.dispatchEvent(new Event('focus')), lists: true },
    ];
    for (const c of cases) {
      const before = out.current!.entries;
      listing = [...listing, note(`n${listing.length}.md`)];
      await act(async () => c.act());
      expect(out.current!.entries, c.what).toEqual(c.lists ? listing : before);
    }
    await m!.unmount();
    m = undefined;
    expect(shell.calls.filter((c) => c.cmd === 'watch_vault_folder').at(-1)?.args).toEqual({ vaultRoot: '' });
    expect(shell.listenerCount('vault://changed')).toBe(0);
  });

  it('only the newest listing changes the state', async () => {
    localStorage.setItem('quillstack.saveFolderRoot', '/v');
    shell.answer('vault_root_is_accessible', () => true);
    const replies: ReturnType<typeof deferred<unknown>>[] = [];
    shell.answer('list_vault_entries', () => {
      const d = deferred<unknown>();
      replies.push(d);
      return d.promise;
    });
    await mount();
    await act(async () => void out.current!.refreshFiles());
    expect(replies).toHaveLength(2);
    await act(async () => replies[1].resolve([note('new.md')]));
    expect(out.current!.loading).toBe(false);
    await act(async () => replies[0].reject('That folder is not accessible: old'));
    expect(out.current!.entries).toEqual([note('new.md')]);
    expect(out.current!.saveFolderRoot).toBe('/v');
  });

  it('a new default vault opens its welcome note and the pack onboarding; an existing folder does neither', async () => {
    shell.answer('init_default_vault', () => ({ vaultRoot: '/d', welcomeRelativePath: ' README.md ' }));
    shell.answer('list_vault_entries', () => []);
    await mount();
    await act(async () => out.current!.createRecommendedFolder());
    expect([out.current!.saveFolderRoot, out.current!.pendingWelcomeRelativePath, out.current!.pendingMemoryPacksOnboarding]).toEqual([
      '/d',
      'README.md',
      true,
    ]);
    expect(localStorage.getItem('quillstack.saveFolderRoot')).toBe('/d');
    await act(async () => out.current!.clearPendingWelcomeOpen());
    await act(async () => out.current!.clearPendingMemoryPacksOnboarding());

    shell.answer('pick_vault_folder', () => '/notes');
    shell.answer('prepare_existing_vault', ({ vaultRoot }) => `${String(vaultRoot)}/`);
    await act(async () => out.current!.chooseExistingLibraryFolder());
    expect([out.current!.saveFolderRoot, out.current!.pendingWelcomeRelativePath, out.current!.pendingMemoryPacksOnboarding]).toEqual(['/notes/', null, false]);
  });

  it('a default vault without a new welcome note opens without the onboarding', async () => {
    shell.answer('init_default_vault', () => ({ vaultRoot: '/d' }));
    shell.answer('list_vault_entries', () => []);
    await mount();
    await act(async () => out.current!.createRecommendedFolder());
    expect([out.current!.saveFolderRoot, out.current!.pendingWelcomeRelativePath, out.current!.pendingMemoryPacksOnboarding]).toEqual(['/d', null, false]);
  });

  it.each([
    { name: 'a cancelled picker changes nothing', pick: null, fail: null, pickError: null },
    {
      name: 'a refused folder shows the pick error',
      pick: '/empty',
      fail: 'That folder has no Markdown notes.',
      pickError: 'That folder has no Markdown notes.',
    },
  ])('$name', async ({ pick, fail, pickError }) => {
    shell.answer('pick_vault_folder', () => pick);
    shell.answer('prepare_existing_vault', () => {
      throw fail;
    });
    await mount();
    await act(async () => out.current!.chooseExistingLibraryFolder());
    expect([out.current!.saveFolderRoot, out.current!.vaultPickError, out.current!.error]).toEqual([null, pickError, null]);
    expect(shell.commands().includes('prepare_existing_vault')).toBe(pick !== null);
  });

  it('setters store what they hold', async () => {
    await mount();
    await act(async () => {
      out.current!.setSemanticMaxExpansion(2.6);
      out.current!.setSemanticThresholdBias(Number.NaN);
      out.current!.setShowSearchMatchBadges(true);
      out.current!.setSemanticStrictness('broad');
    });
    expect([out.current!.semanticMaxExpansion, out.current!.semanticThresholdBias, out.current!.showSearchMatchBadges]).toEqual([4, 0, true]);
    expect(
      ['semanticMaxExpansion', 'semanticThresholdBias', 'searchMatchBadges', 'semanticStrictness'].map((k) => localStorage.getItem(`quillstack.${k}`)),
    ).toEqual(['4', '0', '1', 'broad']);
  });

  describe('bulk import', () => {
    beforeEach(() => {
      localStorage.setItem('quillstack.saveFolderRoot', '/v');
      shell.answer('vault_root_is_accessible', () => true);
      shell.answer('list_vault_entries', () => []);
      shell.answer('pick_vault_folder', () => ' /in ');
      shell.answer('list_watch_folder_markdown_candidates', () => [
        { absolutePath: '/in/a.md', fileName: 'a.md', kind: 'markdown' },
        { absolutePath: ' /in/b.MD ', fileName: 'b.MD' },
        { absolutePath: '/in/a.md', fileName: 'a.md' },
        { absolutePath: '/in/c.pdf', fileName: 'c.pdf', kind: 'pdf' },
        { absolutePath: '/in/d.markdown', fileName: 'd.markdown' },
      ]);
    });

    it('asks with the custom buttons and copies the top-level .md files', async () => {
      shell.answer('plugin:dialog|message', () => 'Import');
      shell.answer('import_external_markdown_files', ({ sourcePaths }) => (sourcePaths as string[]).map((p) => p.slice(4)));
      await mount();
      let count = -1;
      await act(async () => {
        count = await out.current!.bulkImportMarkdownFromFolder();
      });
      expect(count).toBe(2);
      expect(shell.calls.find((c) => c.cmd === 'list_watch_folder_markdown_candidates')?.args).toEqual({ watchFolder: '/in' });
      expect(shell.calls.find((c) => c.cmd === 'plugin:dialog|message')?.args).toEqual({
        message: bulkImportQuestion(2),
        title: 'Bulk Markdown import',
        kind: 'info',
        buttons: { custom: ['Import', 'Cancel'] },
      });
      expect(shell.calls.find((c) => c.cmd === 'import_external_markdown_files')?.args).toEqual({
        vaultRoot: '/v',
        destParentRelative: '',
        sourcePaths: ['/in/a.md', '/in/b.MD'],
      });
      const after = shell.commands().slice(shell.commands().indexOf('import_external_markdown_files'));
      expect(after).toContain('list_vault_entries');
    });

    it('Cancel imports nothing; a failed command rejects with its text', async () => {
      shell.answer('plugin:dialog|message', () => 'Cancel');
      await mount();
      expect(await out.current!.bulkImportMarkdownFromFolder()).toBe(0);
      expect(shell.commands()).not.toContain('import_external_markdown_files');
      shell.answer('plugin:dialog|message', () => 'Import');
      shell.answer('import_external_markdown_files', () => {
        throw 'Could not copy a.md: Permission denied (os error 13)';
      });
      const listedBefore = shell.commands().filter((c) => c === 'list_vault_entries').length;
      await expect(out.current!.bulkImportMarkdownFromFolder()).rejects.toBe('Could not copy a.md: Permission denied (os error 13)');
      // Notes written before the failure show in the tree all the same.
      expect(shell.commands().filter((c) => c === 'list_vault_entries').length).toBe(listedBefore + 1);
    });

    it('a folder of PDF files only returns 0 without asking', async () => {
      shell.answer('list_watch_folder_markdown_candidates', () => [{ absolutePath: '/in/c.pdf', fileName: 'c.pdf', kind: 'pdf' }]);
      await mount();
      expect(await out.current!.bulkImportMarkdownFromFolder()).toBe(0);
      expect(shell.commands()).not.toContain('plugin:dialog|message');
    });
  });

  it('keeps the repeated path filter and the question text exact', () => {
    expect(bulkImportPaths([{ absolutePath: '  ', fileName: 'x.md', kind: 'markdown' }])).toEqual([]);
    expect(bulkImportQuestion(3)).toBe(
      'Import 3 Markdown files from the top level of this folder into the vault root?\n\nFiles are copied as-is at import time (no bulk category/tags). Later you can use Edit details\u2026 or classified save workflows per file.',
    );
  });
});
