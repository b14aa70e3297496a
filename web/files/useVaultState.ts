// Placeholder vault state until the Files workspace lands: it holds the values the frame passes
// on, keeps the saved vault folder, and its actions change nothing on disk.
import { useCallback, useState } from 'react';
import { readSetting } from '../shell/settings/settingsStorage';
import { SETTING } from '../shell/settings/settingKeys';
import { useVaultCatalogues, type VaultCatalogues } from './vaultCatalogues';
import type { SearchSettingControls, SemanticStrictness, VaultEntry } from './types';

export interface VaultState extends VaultCatalogues {
  saveFolderRoot: string | null;
  suggestedDefaultPath: string | null;
  bootstrapDone: boolean;
  entries: VaultEntry[];
  loading: boolean;
  error: string | null;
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
  bulkImportMarkdownFromFolder(): Promise<number>;
  refreshFiles(): Promise<void>;
  createRecommendedFolder(): Promise<void>;
  chooseEmptyLibraryFolder(): Promise<void>;
  chooseExistingLibraryFolder(): Promise<void>;
  retrySuggestDefaultVault(): Promise<void>;
  clearVaultPickError(): void;
}

const nothing = async () => undefined;

export function useVaultState(): VaultState {
  const [saveFolderRoot] = useState<string | null>(() => {
    const stored = readSetting(SETTING.saveFolderRoot.key, SETTING.saveFolderRoot.earlierKeys);
    return stored ? stored : null;
  });
  const [semanticStrictness, setSemanticStrictness] = useState<SemanticStrictness>('balanced');
  const [showSemanticDebugScores, setShowSemanticDebugScores] = useState(false);
  const [showSearchMatchBadges, setShowSearchMatchBadges] = useState(false);
  const [semanticThresholdBias, setSemanticThresholdBias] = useState(0);
  const [semanticMaxExpansion, setSemanticMaxExpansion] = useState(10);
  const [showFileIndexMetadata, setShowFileIndexMetadata] = useState(false);
  const [vaultPickError, setVaultPickError] = useState<string | null>(null);
  const clearVaultPickError = useCallback(() => setVaultPickError(null), []);
  const catalogues = useVaultCatalogues(saveFolderRoot);
  return {
    saveFolderRoot,
    suggestedDefaultPath: null,
    bootstrapDone: true,
    entries: [],
    loading: false,
    error: null,
    semanticStrictness,
    setSemanticStrictness,
    showSemanticDebugScores,
    setShowSemanticDebugScores,
    showSearchMatchBadges,
    setShowSearchMatchBadges,
    semanticThresholdBias,
    setSemanticThresholdBias,
    semanticMaxExpansion,
    setSemanticMaxExpansion,
    showFileIndexMetadata,
    setShowFileIndexMetadata,
    vaultPickError,
    pendingWelcomeRelativePath: null,
    clearPendingWelcomeOpen: () => undefined,
    pendingMemoryPacksOnboarding: false,
    clearPendingMemoryPacksOnboarding: () => undefined,
    bulkImportMarkdownFromFolder: async () => 0,
    refreshFiles: nothing,
    createRecommendedFolder: nothing,
    chooseEmptyLibraryFolder: nothing,
    chooseExistingLibraryFolder: nothing,
    retrySuggestDefaultVault: nothing,
    clearVaultPickError,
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
