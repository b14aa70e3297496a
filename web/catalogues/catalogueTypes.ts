export interface VaultTaxonomyCategory {
  id: number;
  label: string;
  rolePrompt: string;
  sortOrder: number;
  tags: string[];
}

export interface VaultPromptTemplate {
  stableKey: string;
  label: string;
  roleCategoryLabel: string;
  templateRolePrompt: string;
  templateTags: string[];
  leadQuestion: string;
  outputStableKey: string;
  sortOrder: number;
}

export interface VaultPromptOutputPreset {
  stableKey: string;
  label: string;
  instruction: string;
  sortOrder: number;
}

export interface VaultAutomationPrefs {
  manualClassifiedSaveCount: number;
  silentVaultSaveEnabled: boolean;
  aiTaxonomyPrefillEnabled: boolean;
}
