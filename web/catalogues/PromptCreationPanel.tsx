// Settings → Prompt creation: the categories and the prompt templates of the open vault.
import { useState } from 'react';
import './catalogues.css';
import { CategoriesEditor } from './categories/CategoriesEditor';
import { PromptTemplatesEditor } from './templates/PromptTemplatesEditor';
import type { VaultPromptTemplate, VaultTaxonomyCategory } from './catalogueTypes';
import type { ShowToast } from '../shell/toastTone';

export type PromptCreationTab = 'categories' | 'templates';

export interface PromptCreationPanelProps {
  libraryFolderPath: string;
  vaultTaxonomy: VaultTaxonomyCategory[];
  refreshVaultTaxonomy(): Promise<void>;
  vaultPromptTemplates: VaultPromptTemplate[];
  refreshVaultPromptTemplates(): Promise<void>;
  onToast: ShowToast;
  /** The vault state's failed-load marks; a list that failed to load is never written back. */
  catalogueLoadErrors?: { taxonomy: string | null; promptTemplates: string | null };
}

export function PromptCreationTabs({ active, onSelect }: { active: PromptCreationTab; onSelect(tab: PromptCreationTab): void }) {
  const tabs: [PromptCreationTab, string][] = [
    ['categories', 'Categories'],
    ['templates', 'Prompt templates'],
  ];
  return (
    <div className="catalogue-tabs" role="tablist">
      {tabs.map(([id, label]) => (
        <button
          key={id}
          type="button"
          role="tab"
          aria-selected={active === id}
          className={`qv-button${active === id ? ' qv-button-primary' : ''}`}
          onClick={() => onSelect(id)}
        >
          {label}
        </button>
      ))}
    </div>
  );
}

export function PromptCreationPanel(props: PromptCreationPanelProps) {
  const [active, setActive] = useState<PromptCreationTab>('categories');
  return (
    <div className="prompt-creation-panel">
      <PromptCreationTabs active={active} onSelect={setActive} />
      <div role="tabpanel">
        {active === 'categories' ? (
          <CategoriesEditor
            libraryFolderPath={props.libraryFolderPath}
            taxonomy={props.vaultTaxonomy}
            onReload={props.refreshVaultTaxonomy}
            onToast={props.onToast}
            loadError={props.catalogueLoadErrors?.taxonomy ?? null}
          />
        ) : (
          <PromptTemplatesEditor
            libraryFolderPath={props.libraryFolderPath}
            templates={props.vaultPromptTemplates}
            taxonomy={props.vaultTaxonomy}
            onReload={props.refreshVaultPromptTemplates}
            onToast={props.onToast}
            loadError={props.catalogueLoadErrors?.promptTemplates ?? null}
          />
        )}
      </div>
    </div>
  );
}
