import { describe, expect, it } from 'vitest';
import { builtInTagsFor, suggestedTagsFor, taxonomyLabels } from './builtInTaxonomy';
import { createAutomationClient } from './automationClient';
import type { VaultTaxonomyCategory } from './types';

const cat = (label: string, sortOrder: number, tags: string[] = []): VaultTaxonomyCategory => ({ id: sortOrder, label, rolePrompt: '', sortOrder, tags });

describe('taxonomyLabels', () => {
  it('orders by position, breaks ties by label, keeps labels as stored', () => {
    expect(taxonomyLabels([cat('Zeta', 1), cat(' beta', 0), cat('Alpha', 1), cat('alpha2', 0)])).toEqual([' beta', 'alpha2', 'Alpha', 'Zeta']);
  });
  it('falls back to the built-in labels', () => {
    const builtIn = ['Marketing', 'Finance', 'Coding', 'Branding', 'Personal', 'Legal'];
    expect(taxonomyLabels([])).toEqual(builtIn);
    expect(taxonomyLabels(undefined)).toEqual(builtIn);
  });
});

describe('suggestedTagsFor and builtInTagsFor', () => {
  const vault = [cat('Research', 0, ['paper', 'notes']), cat('Finance', 1, [])];
  it.each([
    ['vault category in other capitals', ' research ', ['paper', 'notes']],
    ['vault category without tags falls back to built-in', 'Finance', ['budget', 'forecast', 'invoice', 'tax', 'expense']],
    ['built-in label matches only in its own capitals', 'marketing', []],
    ['built-in label exactly', ' Marketing ', ['campaign', 'content', 'social', 'email', 'seo']],
    ['empty name', '  ', []],
  ])('%s', (_n, name, expected) => {
    expect(suggestedTagsFor(name, vault)).toEqual(expected);
  });
  it('built-in tags need the exact label', () => {
    expect(builtInTagsFor('LEGAL')).toEqual([]);
    expect(builtInTagsFor('Legal ')).toEqual(['contract', 'compliance', 'privacy', 'terms', 'review']);
  });
});

describe('automationClient', () => {
  it('sends the commands with their exact argument objects', async () => {
    const calls: [string, Record<string, unknown>][] = [];
    const client = createAutomationClient(async (cmd, args) => {
      calls.push([cmd, args]);
      return cmd === 'insert_vault_taxonomy_category' ? 7 : { manualClassifiedSaveCount: 1, silentVaultSaveEnabled: false, aiTaxonomyPrefillEnabled: true };
    });
    await client.getVaultAutomationPrefs('/v');
    await client.setVaultAutomationPrefs('/v', { aiTaxonomyPrefillEnabled: false });
    await client.setVaultAutomationPrefs('/v', { silentVaultSaveEnabled: true, aiTaxonomyPrefillEnabled: true });
    await client.incrementManualClassifiedSaveCount('/v');
    await expect(client.appendVaultCategoryTags('/v', ' Legal ', ['a', ' b'])).resolves.toBeUndefined();
    await expect(client.insertVaultTaxonomyCategory('/v', 'New', 'Role', ['x'])).resolves.toBe(7);
    expect(calls).toEqual([
      ['get_vault_automation_prefs', { vaultRoot: '/v' }],
      ['set_vault_automation_prefs', { vaultRoot: '/v', patchJson: '{"aiTaxonomyPrefillEnabled":false}' }],
      ['set_vault_automation_prefs', { vaultRoot: '/v', patchJson: '{"silentVaultSaveEnabled":true,"aiTaxonomyPrefillEnabled":true}' }],
      ['increment_manual_classified_save_count', { vaultRoot: '/v' }],
      ['append_vault_category_tags', { vaultRoot: '/v', categoryLabel: ' Legal ', tagsJson: '["a"," b"]' }],
      ['insert_vault_taxonomy_category', { vaultRoot: '/v', label: 'New', rolePrompt: 'Role', tagsJson: '["x"]' }],
    ]);
  });
  it('rejects with the command failure', async () => {
    const client = createAutomationClient(async () => {
      throw 'Vault index not open';
    });
    await expect(client.getVaultAutomationPrefs('/v')).rejects.toBe('Vault index not open');
  });
});
