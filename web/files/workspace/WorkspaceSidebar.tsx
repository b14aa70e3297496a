// The Files workspace's left column and the separator that resizes it: the sidebar wired to the
// workspace's selection, folders, recents, file operations and prompt building.
import type { RefObject } from 'react';
import { embedText } from '../embeddings/embeddingClient';
import type { FilesOperations } from '../operations/useFilesOperations';
import type { RankedSelection } from '../search/rankedSelection';
import type { RankedMatch } from '../search/searchRanking';
import { FilesSidebar } from '../sidebar/FilesSidebar';
import type { VaultState } from '../vault/useVaultState';
import type { VaultRecent } from '../vault/vaultRecents';
import type { VaultEntry } from '../vault/vaultTypes';
import { SIDEBAR_MIN_PX, type SidebarResize } from './useSidebarResize';

type SidebarVault = Pick<
  VaultState,
  | 'entries'
  | 'loading'
  | 'error'
  | 'semanticStrictness'
  | 'setSemanticStrictness'
  | 'showSemanticDebugScores'
  | 'showSearchMatchBadges'
  | 'semanticThresholdBias'
  | 'semanticMaxExpansion'
>;

export interface WorkspaceSidebarProps {
  vault: SidebarVault;
  vaultRoot: string;
  selected: VaultEntry | null;
  expanded: ReadonlySet<string>;
  onExpandedChange(next: ReadonlySet<string>): void;
  onSelectEntry(entry: VaultEntry, reveal: boolean): void;
  recents: VaultRecent[];
  recentsOpen: boolean;
  onToggleRecents(): void;
  onNewFile(): void;
  ops: FilesOperations;
  relist(): Promise<unknown>;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
  rankedChatResetNonce: number;
  prompt: {
    onCreatePrompt(ranked: RankedMatch[], manualSelection: string[]): void;
    promptBusy: boolean;
    promptCreated: boolean;
    onRankedListChanged(): void;
  };
  sidebarRef: RefObject<HTMLElement | null>;
  onClearError(): void;
  resize: SidebarResize;
}

export function WorkspaceSidebar({ vault, ops, prompt, resize, ...props }: WorkspaceSidebarProps) {
  const { sidebarWidth } = resize;
  return (
    <>
      <div className="qv-files-sidebar" id="qv-files-sidebar" style={{ width: sidebarWidth }}>
        <FilesSidebar
          vaultRoot={props.vaultRoot}
          entries={vault.entries}
          loading={vault.loading}
          error={vault.error}
          semanticStrictness={vault.semanticStrictness}
          onSetSemanticStrictness={vault.setSemanticStrictness}
          showSemanticDebugScores={vault.showSemanticDebugScores}
          showSearchMatchBadges={vault.showSearchMatchBadges}
          semanticThresholdBias={vault.semanticThresholdBias}
          semanticMaxExpansion={vault.semanticMaxExpansion}
          embedText={embedText}
          selectedEntry={props.selected}
          expanded={props.expanded}
          onExpandedChange={props.onExpandedChange}
          onSelectEntry={props.onSelectEntry}
          recents={props.recents}
          recentsOpen={props.recentsOpen}
          onToggleRecents={props.onToggleRecents}
          onNewFile={props.onNewFile}
          onAddFile={() => void ops.addFile()}
          pdfChecking={ops.pdfReading}
          onRefresh={() => void props.relist()}
          onRankedSelectionChange={props.onRankedSelectionChange}
          rankedChatResetNonce={props.rankedChatResetNonce}
          onCreatePrompt={prompt.onCreatePrompt}
          createPromptBusy={prompt.promptBusy}
          promptCreated={prompt.promptCreated}
          onRankedListChanged={prompt.onRankedListChanged}
          titleUpdateOffer={ops.retitleOffer}
          dragState={{ draggingPath: ops.draggedPath, dropTarget: ops.draggedPath ? ops.dropTarget : null }}
          sidebarRef={props.sidebarRef}
          onRowPointerDown={(entry, event) => ops.rowPointerDown(event, entry)}
          consumeDragClick={ops.clickEndsDrag}
          onRowContextMenu={(entry, _parent, event) => ops.openMenu(event, entry)}
          onRowKeyCommand={(entry, command, row) => ops.keyCommand(entry, command, row)}
          onBackgroundContextMenu={(event) => ops.openMenu(event, null)}
          onClearError={props.onClearError}
        />
      </div>
      <div
        className="qv-sidebar-resizer"
        role="separator"
        tabIndex={0}
        aria-orientation="vertical"
        aria-label="Resize sidebar"
        aria-controls="qv-files-sidebar"
        aria-valuenow={sidebarWidth}
        aria-valuemin={SIDEBAR_MIN_PX}
        aria-valuemax={resize.sidebarMaxWidth}
        onPointerDown={resize.startResize}
        onKeyDown={resize.resizeByKey}
      />
    </>
  );
}
