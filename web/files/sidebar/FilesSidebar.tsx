// The left column of the Files workspace: the new-note and import buttons, the search box with
// the ranked matches, the recent files and the file tree, and under it the title offer of a rename
// and the line of the background indexing. The search itself is the pipeline's, over the text in
// the workspace's search store; this column turns its results into controls. Drag-move and the
// context menus hook in through
// the row handlers.
import { useMemo, useRef, type MouseEvent, type PointerEvent, type ReactNode, type RefObject } from 'react';
import { groupTreeEntries, treeOrder, visibleTreeRows } from './fileTree';
import { FileTreeList, treeRowKey } from './FileTreeList';
import type { RankedSelection } from '../search/rankedSelection';
import type { RankedMatch } from '../search/searchRanking';
import type { EmbedText } from '../search/searchQueries';
import type { VaultRecent } from '../vault/vaultRecents';
import { useFilesSearchText } from '../search/filesSearch';
import { useSearchPipeline } from '../search/useSearchPipeline';
import type { SearchTuningProps, VaultEntry } from '../vault/vaultTypes';
import { MeaningIndexProgress } from '../embeddings/MeaningIndexProgress';
import { RankedMatchesList } from './RankedMatchesList';
import { RecentFiles, useRecentNotes } from './RecentFiles';
import { SidebarSearch } from './SidebarSearch';
import { treeMessage } from './SidebarTreeMessage';
import { useExpandedForFilter, useRankedSelection, useTreeRowHandlers } from './useSidebarSelection';
import '../files.css';

export interface TreeDragState {
  /** The path of the row being dragged. */
  draggingPath: string | null;
  /** The folder a drop would land in; "" is the vault root. */
  dropTarget: string | null;
}

export interface FilesSidebarProps extends SearchTuningProps {
  vaultRoot: string;
  entries: VaultEntry[];
  loading: boolean;
  error: string | null;
  embedText: EmbedText;
  selectedEntry: VaultEntry | null;
  expanded: ReadonlySet<string>;
  onExpandedChange(next: ReadonlySet<string>): void;
  /** Selects with the unsaved-changes question; `reveal` also expands the note's folders. */
  onSelectEntry(entry: VaultEntry, reveal: boolean): void;
  recents: VaultRecent[];
  recentsOpen: boolean;
  onToggleRecents(): void;
  onNewFile(): void;
  onAddFile(): void;
  pdfChecking: boolean;
  onRefresh(): void;
  onRankedSelectionChange(paths: string[], selection: RankedSelection): void;
  rankedChatResetNonce: number;
  onCreatePrompt(ranked: RankedMatch[], manualSelection: string[]): void;
  createPromptBusy: boolean;
  /** True for a while after a compiled prompt was copied. */
  promptCreated: boolean;
  onRankedListChanged(): void;
  /** The title-update offer of a rename, when there is one. */
  titleUpdateOffer?: ReactNode;
  dragState?: TreeDragState;
  /** The sidebar's own box: the file operations find its rows and drop targets inside it. */
  sidebarRef?: RefObject<HTMLElement | null>;
  onRowPointerDown?(entry: VaultEntry, event: PointerEvent<HTMLElement>): void;
  /** True when the click that ended a drag should be ignored. */
  consumeDragClick?(): boolean;
  onRowContextMenu?(entry: VaultEntry, parentForNewFolder: string, event: MouseEvent<HTMLElement>): void;
  onRowKeyCommand?(entry: VaultEntry, command: 'menu' | 'rename' | 'delete', row: HTMLElement): void;
  onBackgroundContextMenu?(event: MouseEvent<HTMLElement>): void;
  onClearError(): void;
}

function plural(n: number, one: string, many: string) {
  return n === 1 ? one : many;
}

export function FilesSidebar(props: FilesSidebarProps) {
  const { entries, expanded, onExpandedChange, selectedEntry } = props;
  const searchText = useFilesSearchText();
  const pipeline = useSearchPipeline({
    vaultRoot: props.vaultRoot,
    entries,
    listingLoading: props.loading,
    listingError: props.error,
    searchText,
    semanticStrictness: props.semanticStrictness,
    semanticThresholdBias: props.semanticThresholdBias,
    semanticMaxExpansion: props.semanticMaxExpansion,
    embedText: props.embedText,
  });
  const { rankedMatches, filteredEntries, filterActive, mode } = pipeline;
  // Everything below the box describes the text the pipeline's view was drawn for.
  const shownText = pipeline.searchText;

  useExpandedForFilter(filterActive, filteredEntries, expanded, onExpandedChange);
  const { manual, setManual, toggleManual } = useRankedSelection({
    vaultRoot: props.vaultRoot,
    rankedMatches,
    rankedChatResetNonce: props.rankedChatResetNonce,
    onRankedListChanged: props.onRankedListChanged,
    onRankedSelectionChange: props.onRankedSelectionChange,
  });

  const order = useMemo(() => treeOrder(entries), [entries]);
  const groups = useMemo(() => groupTreeEntries(filteredEntries, order), [filteredEntries, order]);
  const rows = useMemo(() => visibleTreeRows(groups, expanded), [groups, expanded]);
  const rootGroupEmpty = (groups.get('') ?? []).length === 0;
  const recentNotes = useRecentNotes(entries, props.recents);

  const filteredNoteCount = useMemo(() => filteredEntries.filter((e) => e.entryType === 'markdown').length, [filteredEntries]);
  const countBadge = filterActive
    ? { n: filteredNoteCount, tip: `${filteredNoteCount} Markdown ${plural(filteredNoteCount, 'file', 'files')} match this filter` }
    : { n: entries.length, tip: `${entries.length} items in the vault list` };

  const drag = props.dragState;
  const rowHandlers = useTreeRowHandlers(props);
  const ownSidebarRef = useRef<HTMLElement>(null);
  const sidebarRef = props.sidebarRef ?? ownSidebarRef;

  const message = treeMessage({
    loading: props.loading,
    error: props.error,
    empty: entries.length === 0,
    noMatches: pipeline.noMatches,
    shownText,
    mode,
    rootGroupEmpty,
  });
  const treeBody = message ?? (
    <FileTreeList
      rows={rows}
      scroller={sidebarRef}
      selectedKey={selectedEntry ? treeRowKey(selectedEntry) : null}
      draggingPath={drag?.draggingPath ?? null}
      dropTarget={drag?.dropTarget ?? null}
      handlers={rowHandlers}
    />
  );

  return (
    <aside className="qv-sidebar" aria-label="Files" ref={sidebarRef}>
      {/* The actions and the search box stay in place while the matches and the tree scroll under them. */}
      <SidebarSearch
        onNewFile={props.onNewFile}
        onAddFile={props.onAddFile}
        onRefresh={props.onRefresh}
        pdfChecking={props.pdfChecking}
        countBadge={countBadge}
        shownText={shownText}
        filterActive={filterActive}
        mode={mode}
        searching={pipeline.searching}
        searchError={pipeline.searchError}
      />

      {rankedMatches.length > 0 ? (
        <RankedMatchesList
          rankedMatches={rankedMatches}
          semanticMode={mode === 'meaning'}
          semanticStrictness={props.semanticStrictness}
          onSetSemanticStrictness={props.onSetSemanticStrictness}
          manual={manual}
          onManualChange={setManual}
          onToggleManual={toggleManual}
          createPromptBusy={props.createPromptBusy}
          promptCreated={props.promptCreated}
          onCreatePrompt={props.onCreatePrompt}
          onSelectEntry={props.onSelectEntry}
          showSearchMatchBadges={props.showSearchMatchBadges}
          showSemanticDebugScores={props.showSemanticDebugScores}
        />
      ) : null}

      {/* Its room is kept while it has nothing to show, so the tree does not move when it comes. */}
      <RecentFiles notes={recentNotes} open={props.recentsOpen} onToggle={props.onToggleRecents} onSelectEntry={props.onSelectEntry} />

      <div
        className={`qv-tree-area${drag?.draggingPath && drag.dropTarget === '' ? ' qv-tree-area-drop' : ''}`}
        data-drop-target=""
        onContextMenu={(e) => {
          if (!props.onBackgroundContextMenu) return;
          e.preventDefault();
          props.onClearError();
          props.onBackgroundContextMenu(e);
        }}
      >
        {!rootGroupEmpty || filterActive ? (
          <button type="button" className="qv-chip qv-collapse-all" title="Collapse all expanded folders" onClick={() => onExpandedChange(new Set())}>
            Collapse all
          </button>
        ) : null}
        {treeBody}
      </div>

      {/* What comes and goes on its own sits under the tree, held at the column's bottom, so no row moves for it. */}
      <div className="qv-sidebar-foot">
        {props.titleUpdateOffer ?? null}
        <MeaningIndexProgress />
      </div>
    </aside>
  );
}
