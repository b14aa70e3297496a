// The front end's calls of the automation-preference and taxonomy-growth commands. Labels, texts
// and tags pass unchanged: trimming, validation and duplicates are the commands' business.
import { callCommand, type CommandCaller } from '../../shell/callCommand';
import type { VaultAutomationPrefs } from '../catalogueTypes';

export type AutomationCall = CommandCaller;

export type VaultAutomationPrefsPatch = Partial<Pick<VaultAutomationPrefs, 'silentVaultSaveEnabled' | 'aiTaxonomyPrefillEnabled'>>;

export function createAutomationClient(call: AutomationCall = callCommand) {
  return {
    async getVaultAutomationPrefs(vaultRoot: string): Promise<VaultAutomationPrefs> {
      return (await call('get_vault_automation_prefs', { vaultRoot })) as VaultAutomationPrefs;
    },
    async setVaultAutomationPrefs(vaultRoot: string, patch: VaultAutomationPrefsPatch): Promise<VaultAutomationPrefs> {
      const only: VaultAutomationPrefsPatch = {};
      if (typeof patch.silentVaultSaveEnabled === 'boolean') only.silentVaultSaveEnabled = patch.silentVaultSaveEnabled;
      if (typeof patch.aiTaxonomyPrefillEnabled === 'boolean') only.aiTaxonomyPrefillEnabled = patch.aiTaxonomyPrefillEnabled;
      return (await call('set_vault_automation_prefs', { vaultRoot, patchJson: JSON.stringify(only) })) as VaultAutomationPrefs;
    },
    async incrementManualClassifiedSaveCount(vaultRoot: string): Promise<VaultAutomationPrefs> {
      return (await call('increment_manual_classified_save_count', { vaultRoot })) as VaultAutomationPrefs;
    },
    async appendVaultCategoryTags(vaultRoot: string, categoryLabel: string, tags: readonly string[]): Promise<void> {
      await call('append_vault_category_tags', { vaultRoot, categoryLabel, tagsJson: JSON.stringify(tags) });
    },
    async insertVaultTaxonomyCategory(vaultRoot: string, label: string, rolePrompt: string, tags: readonly string[]): Promise<number> {
      return (await call('insert_vault_taxonomy_category', { vaultRoot, label, rolePrompt, tagsJson: JSON.stringify(tags) })) as number;
    },
  };
}

export type AutomationClient = ReturnType<typeof createAutomationClient>;

export const automationClient: AutomationClient = createAutomationClient();
