import { describe, expect, it } from 'vitest';
import { createAutomationClient } from './automationClient';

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
