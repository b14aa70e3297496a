// Placeholder Chat workspace: takes the frame's props and shows that the workspace is not built.
import type { VaultPromptOutputPreset, VaultPromptTemplate, VaultTaxonomyCategory } from '../catalogues/types';
import type { SemanticStrictness, VaultEntry } from '../files/types';

export type FilesContextHandler = (paths: string[]) => void;

export interface ChatWorkspaceProps {
  embedded: boolean;
  open: boolean;
  onClose(): void;
  vaultRoot: string | null;
  rankedContextPaths: string[];
  rankedContextScores: Record<string, number>;
  onContextCapToast(message: string): void;
  onCopyToast(message: string): void;
  vaultTaxonomy: VaultTaxonomyCategory[];
  vaultPromptOutputPresets: VaultPromptOutputPreset[];
  vaultPromptTemplates: VaultPromptTemplate[];
  pendingComposerDraft: string | null;
  onConsumedComposerDraft(): void;
  vaultEntries: VaultEntry[];
  semanticStrictness: SemanticStrictness;
  showSemanticDebugScores: boolean;
  showSearchMatchBadges: boolean;
  semanticThresholdBias: number;
  semanticMaxExpansion: number;
  onSyncSessionContextToFiles(paths: string[], scores: Record<string, number>): void;
  onRegisterFilesContextHandler(handler: FilesContextHandler): void;
  onNewChatClearVaultContext(): void;
  onVaultAfterClassifiedSave(paths: string[]): void;
  onRefreshVaultTaxonomy(): Promise<void>;
  onRegisterVaultExportReview(handler: (() => void) | null): void;
  onStartMemoryPackInChat(packId: string): void;
}

export function ChatWorkspace(_props: ChatWorkspaceProps) {
  return (
    <div className="workspace-placeholder">
      <p className="qv-muted">The Chat workspace is not available yet.</p>
    </div>
  );
}
