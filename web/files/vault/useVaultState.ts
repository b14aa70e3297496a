// The page's one holder of the open vault: the saved root and its restore, the listing, the
// first-run actions, the bulk Markdown import, the search settings and the catalogue lists. The
// back end remembers nothing between calls, so every vault command gets its root from here.
import { useCallback, useState } from 'react';
import { callPageCommand, type PageCaller } from '../../shell/callCommand';
import { listen } from '../../shell/ipc';
import type { SearchSettingControls, SemanticStrictness, VaultEntry } from './vaultTypes';
import { useVaultCatalogues, type VaultCatalogues } from './vaultCatalogues';
import { useVaultRun } from './vaultRun';
import { useVaultRoot } from './useVaultRoot';
import { useFirstRunChoices } from './useFirstRunChoices';
import { useVaultListing, type VaultListen } from './useVaultListing';
import { useBulkMarkdownImport } from './useBulkMarkdownImport';
import { useVaultSearchSettings } from './useVaultSearchSettings';

export { forgetSavedVaultRoot, readSavedVaultRoot } from './savedVaultRoot';
export { type PreparedVault } from './useFirstRunChoices';
export { isVaultNotAccessibleError, VAULT_CHANGED_EVENT, type VaultListen } from './useVaultListing';
export { BULK_IMPORT_TITLE, bulkImportPaths, bulkImportQuestion, type WatchFolderCandidate } from './useBulkMarkdownImport';

export interface VaultState extends VaultCatalogues {
  saveFolderRoot: string | null;
  suggestedDefaultPath: string | null;
  bootstrapDone: boolean;
  entries: VaultEntry[];
  loading: boolean;
  error: string | null;
  /** The open vault's folder after a listing found it gone; null while it is there. */
  lostVaultRoot: string | null;
  /** Gives up a vault whose folder is gone: the first-run screen returns. */
  closeLostVault(): Promise<void>;
  semanticStrictness: SemanticStrictness;
  setSemanticStrictness(value: SemanticStrictness): void;
  showSemanticDebugScores: boolean;
  setShowSemanticDebugScores(value: boolean): void;
  showSearchMatchBadges: boolean;
  setShowSearchMatchBadges(value: boolean): void;
  semanticThresholdBias: number;
  setSemanticThresholdBias(value: number): void;
  semanticMaxExpansion: number;
  setSemanticMaxExpansion(value: number): void;
  showFileIndexMetadata: boolean;
  setShowFileIndexMetadata(value: boolean): void;
  vaultPickError: string | null;
  pendingWelcomeRelativePath: string | null;
  clearPendingWelcomeOpen(): void;
  pendingMemoryPacksOnboarding: boolean;
  clearPendingMemoryPacksOnboarding(): void;
  /** The number of notes imported; 0 when cancelled or nothing to import. A failed command rejects with its text. */
  bulkImportMarkdownFromFolder(): Promise<number>;
  refreshFiles(): Promise<void>;
  /** Brings the listing up to date at these vault-relative paths only, the tree staying in place. */
  refreshPaths(paths: readonly string[]): Promise<void>;
  /** Said once when other programs' changes to this vault cannot all be followed; null otherwise. */
  watchNotice: string | null;
  createRecommendedFolder(): Promise<void>;
  chooseEmptyLibraryFolder(): Promise<void>;
  chooseExistingLibraryFolder(): Promise<void>;
  clearVaultPickError(): void;
  retrySuggestDefaultVault(): Promise<void>;
}

export type VaultCall = PageCaller;

export function useVaultState(call: VaultCall = callPageCommand, subscribe: VaultListen = listen): VaultState {
  const { run, callRef } = useVaultRun(call);
  // Opening, listing and the first-run choices all clear or report the one error line.
  const [error, setError] = useState<string | null>(null);
  const vault = useVaultRoot(run, setError);
  const choices = useFirstRunChoices(run, setError, vault.openRoot, vault.setSuggestedDefaultPath);
  const listing = useVaultListing(vault.saveFolderRoot, run, subscribe, setError, vault.setLostVaultRoot);
  const bulkImportMarkdownFromFolder = useBulkMarkdownImport(vault.saveFolderRoot, run, listing.refreshFiles);
  const searchSettings = useVaultSearchSettings();

  const { clearListing } = listing;
  const { closeRoot } = vault;
  const closeLostVault = useCallback(async () => {
    clearListing();
    await closeRoot();
  }, [clearListing, closeRoot]);

  const catalogues = useVaultCatalogues(vault.saveFolderRoot, callRef.current);

  return {
    saveFolderRoot: vault.saveFolderRoot,
    suggestedDefaultPath: vault.suggestedDefaultPath,
    bootstrapDone: vault.bootstrapDone,
    entries: listing.entries,
    loading: listing.loading,
    error,
    lostVaultRoot: vault.lostVaultRoot,
    closeLostVault,
    ...searchSettings,
    ...choices,
    bulkImportMarkdownFromFolder,
    refreshFiles: listing.refreshFiles,
    refreshPaths: listing.refreshPaths,
    watchNotice: listing.watchNotice,
    ...catalogues,
  };
}

/** The vault state's search settings under the names the Settings dialog takes. */
export function searchSettingControlsOf(vault: VaultState): SearchSettingControls {
  return {
    semanticStrictness: vault.semanticStrictness,
    onSetSemanticStrictness: vault.setSemanticStrictness,
    showSemanticDebugScores: vault.showSemanticDebugScores,
    onSetShowSemanticDebugScores: vault.setShowSemanticDebugScores,
    showSearchMatchBadges: vault.showSearchMatchBadges,
    onSetShowSearchMatchBadges: vault.setShowSearchMatchBadges,
    semanticThresholdBias: vault.semanticThresholdBias,
    onSetSemanticThresholdBias: vault.setSemanticThresholdBias,
    semanticMaxExpansion: vault.semanticMaxExpansion,
    onSetSemanticMaxExpansion: vault.setSemanticMaxExpansion,
    showFileIndexMetadata: vault.showFileIndexMetadata,
    onSetShowFileIndexMetadata: vault.setShowFileIndexMetadata,
  };
}
