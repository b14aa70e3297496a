// Placeholder prompt-creation panel with the props the Settings dialog passes.
import type { VaultPromptTemplate, VaultTaxonomyCategory } from './types';

export interface PromptCreationPanelProps {
  libraryFolderPath: string;
  vaultTaxonomy: VaultTaxonomyCategory[];
  refreshVaultTaxonomy(): Promise<void>;
  vaultPromptTemplates: VaultPromptTemplate[];
  refreshVaultPromptTemplates(): Promise<void>;
  onToast(message: string): void;
}

export function PromptCreationPanel(_props: PromptCreationPanelProps) {
  return <p className="qv-muted">Prompt creation is not available yet.</p>;
}
