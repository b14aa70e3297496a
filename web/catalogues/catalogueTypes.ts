export type { VaultAutomationPrefs, VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../shell/commands';
