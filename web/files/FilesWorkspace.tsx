// Placeholder Files workspace: takes the frame's props and shows that the workspace is not built.
import { forwardRef, useImperativeHandle } from 'react';
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogues/types';
import type { SemanticStrictness, VaultEntry } from './types';

export interface RankedSelection {
  scores: Record<string, number>;
}

export interface FilesWorkspaceHandle {
  queuePdfClassifiedImports(paths: string[]): void;
}

export interface FilesWorkspaceProps {
  saveFolderRoot: string | null;
  bootstrapDone: boolean;
  suggestedDefaultPath: string | null;
  entries: VaultEntry[];
  loading: boolean;
  error: string | null;
  vaultPickError: string | null;
  pendingWelcomeRelativePath: string | null;
  onWelcomeOpened(): void;
  onRefresh(): Promise<void>;
  onCreateRecommendedFolder(): Promise<void>;
  onChooseEmptyLibraryFolder(): Promise<void>;
  onChooseExistingLibraryFolder(): Promise<void>;
  onRetrySuggestDefaultVault(): Promise<void>;
  semanticStrictness: SemanticStrictness;
  onSetSemanticStrictness(value: SemanticStrictness): void;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  showFileDiagnostics: boolean;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  onRefreshPromptTemplates(): Promise<void>;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
  onAddCompiledPromptToChat(text: string): void;
  rankedChatResetNonce: number;
}

export const FilesWorkspace = forwardRef<FilesWorkspaceHandle, FilesWorkspaceProps>(function FilesWorkspace(
  { saveFolderRoot },
  ref,
) {
  useImperativeHandle(ref, () => ({ queuePdfClassifiedImports: () => undefined }), []);
  return (
    <div className="workspace-placeholder qv-files-viewer">
      <p className="qv-muted">The Files workspace is not available yet.</p>
      {saveFolderRoot ? <p className="qv-muted">Library folder: {saveFolderRoot}</p> : null}
    </div>
  );
});
