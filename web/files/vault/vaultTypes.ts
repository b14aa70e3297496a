import type { VaultEntry } from '../../shell/commands';

export type { VaultEntry };

export type SemanticStrictness = 'conservative' | 'balanced' | 'broad';

/** The search settings the vault state holds, handed unchanged to the workspaces. */
export interface SearchSettings {
  semanticStrictness: SemanticStrictness;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
}

/** The search and file-viewer settings with their setters, as the Settings dialog takes them. */
export interface SearchSettingControls {
  semanticStrictness: SemanticStrictness;
  onSetSemanticStrictness(value: SemanticStrictness): void;
  showSemanticDebugScores: boolean;
  onSetShowSemanticDebugScores(value: boolean): void;
  showSearchMatchBadges: boolean;
  onSetShowSearchMatchBadges(value: boolean): void;
  semanticThresholdBias: number;
  onSetSemanticThresholdBias(value: number): void;
  semanticMaxExpansion: number;
  onSetSemanticMaxExpansion(value: number): void;
  showFileIndexMetadata: boolean;
  onSetShowFileIndexMetadata(value: boolean): void;
}

/** The search settings the Files workspace and its sidebar take, with the one setter they use. */
export interface SearchTuningProps {
  semanticStrictness: SemanticStrictness;
  onSetSemanticStrictness(value: SemanticStrictness): void;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
}
