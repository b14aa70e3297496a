// The open vault's three catalogue lists as the vault state holds them: read for the current root,
// with built-in presets standing in for an empty or unreadable preset list. A failed load is also
// kept as a message so that editors can refuse to write a whole list back from an empty stand-in.
import { useCallback, useEffect, useRef, useState } from 'react';
import { callCommand } from '../../shell/callCommand';
import { builtInOutputPresets } from '../../catalogues/presets/builtInOutputPresets';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../../catalogues/catalogueTypes';
import { errorMessageText } from '../../shell/errorText';

export type CatalogueListKind = 'taxonomy' | 'promptOutputPresets' | 'promptTemplates';

interface CatalogueItems {
  taxonomy: VaultTaxonomyCategory;
  promptOutputPresets: VaultPromptOutputPreset;
  promptTemplates: VaultPromptTemplate;
}

export const CATALOGUE_LIST_COMMAND = {
  taxonomy: 'list_vault_taxonomy',
  promptOutputPresets: 'list_vault_prompt_output_presets',
  promptTemplates: 'list_vault_prompt_templates',
} as const satisfies { [K in CatalogueListKind]: string };

export interface CatalogueLoad<T> {
  list: T[];
  /** The command's message when the list could not be read; null after a good read. */
  error: string | null;
}

// Only the three list commands are sent, so a caller of the vault's other commands serves too.
export type CatalogueCall = (name: (typeof CATALOGUE_LIST_COMMAND)[CatalogueListKind], args: { vaultRoot: string }) => Promise<unknown>;

/** One catalogue list for a root, never rejecting: the loading rules turn every outcome into a list. */
export async function loadCatalogueList<K extends CatalogueListKind>(
  kind: K,
  vaultRoot: string | null,
  call: CatalogueCall = callCommand,
): Promise<CatalogueLoad<CatalogueItems[K]>> {
  if (!vaultRoot) return { list: [], error: null };
  const fallback = (kind === 'promptOutputPresets' ? [...builtInOutputPresets] : []) as CatalogueItems[K][];
  try {
    const reply = await call(CATALOGUE_LIST_COMMAND[kind], { vaultRoot });
    const list = Array.isArray(reply) ? (reply as CatalogueItems[K][]) : [];
    return { list: list.length === 0 ? fallback : list, error: null };
  } catch (err) {
    return { list: fallback, error: errorMessageText(err) };
  }
}

export interface VaultCatalogueLoadErrors {
  taxonomy: string | null;
  promptOutputPresets: string | null;
  promptTemplates: string | null;
}

export interface VaultCatalogues {
  vaultTaxonomy: VaultTaxonomyCategory[];
  refreshVaultTaxonomy(): Promise<void>;
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  refreshVaultPromptOutputPresets(): Promise<void>;
  vaultPromptTemplates: VaultPromptTemplate[];
  refreshVaultPromptTemplates(): Promise<void>;
  vaultCatalogueLoadErrors: VaultCatalogueLoadErrors;
}

const NO_ERRORS: VaultCatalogueLoadErrors = { taxonomy: null, promptOutputPresets: null, promptTemplates: null };

export function useVaultCatalogues(vaultRoot: string | null, call: CatalogueCall = callCommand): VaultCatalogues {
  const [vaultTaxonomy, setTaxonomy] = useState<VaultTaxonomyCategory[]>([]);
  const [vaultPromptOutputPresets, setPresets] = useState<VaultPromptOutputPreset[]>([]);
  const [vaultPromptTemplates, setTemplates] = useState<VaultPromptTemplate[]>([]);
  const [vaultCatalogueLoadErrors, setErrors] = useState<VaultCatalogueLoadErrors>(NO_ERRORS);
  const rootRef = useRef(vaultRoot);
  rootRef.current = vaultRoot;
  const callRef = useRef(call);
  callRef.current = call;

  const reload = useCallback(async (kind: CatalogueListKind) => {
    const root = rootRef.current;
    const { list, error } = await loadCatalogueList(kind, root, callRef.current);
    // A reply for a root that is no longer open must not show another vault's entries.
    if (rootRef.current !== root) return;
    if (kind === 'taxonomy') setTaxonomy(list as VaultTaxonomyCategory[]);
    else if (kind === 'promptOutputPresets') setPresets(list as VaultPromptOutputPreset[]);
    else setTemplates(list as VaultPromptTemplate[]);
    setErrors((prev) => (prev[kind] === error ? prev : { ...prev, [kind]: error }));
  }, []);

  const refreshVaultTaxonomy = useCallback(() => reload('taxonomy'), [reload]);
  const refreshVaultPromptOutputPresets = useCallback(() => reload('promptOutputPresets'), [reload]);
  const refreshVaultPromptTemplates = useCallback(() => reload('promptTemplates'), [reload]);

  useEffect(() => {
    void refreshVaultTaxonomy();
    void refreshVaultPromptOutputPresets();
    void refreshVaultPromptTemplates();
  }, [vaultRoot, refreshVaultTaxonomy, refreshVaultPromptOutputPresets, refreshVaultPromptTemplates]);

  return {
    vaultTaxonomy,
    refreshVaultTaxonomy,
    vaultPromptOutputPresets,
    refreshVaultPromptOutputPresets,
    vaultPromptTemplates,
    refreshVaultPromptTemplates,
    vaultCatalogueLoadErrors,
  };
}
