// The left column of the Files workspace: the new-note and import buttons, the search box with
// the ranked matches, the recent files and the file tree. The search itself is the pipeline's;
// this column turns its results into controls. Drag-move and the context menus hook in through
// the row handlers.
import { useEffect, useMemo, useRef, useState, type MouseEvent, type PointerEvent, type ReactNode, type RefObject } from 'react';
import { ChevronDown, ChevronRight, FilePlus, FileText, RefreshCw, Upload } from 'lucide-react';
import { MatchReasonBadges } from '../search/MatchReasonBadges';
import { MeaningIndexProgress } from '../embeddings/MeaningIndexProgress';
import { groupTreeEntries, parentFolder, treeOrder, visibleTreeRows, withAncestorsExpanded } from './fileTree';
import { FileTreeList, treeRowKey, type TreeRowHandlers } from './FileTreeList';
import { pruneSelection, rankedSelectionReport, type RankedSelection } from '../search/rankedSelection';
import { isNameSearchQuery, normalizePath, type RankedMatch } from '../search/searchRanking';
import type { EmbedText } from '../search/searchQueries';
import type { VaultRecent } from '../vault/vaultRecents';
import { useSearchPipeline } from '../search/useSearchPipeline';
import type { SearchTuningProps, SemanticStrictness, VaultEntry } from '../vault/vaultTypes';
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
  searchText: string;
  onSearchTextChange(text: string): void;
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
  onBackgroundContextMenu?(event: MouseEvent<HTMLElement>): void;
  onClearError(): void;
}

const STRICTNESS: SemanticStrictness[] = ['conservative', 'balanced', 'broad'];

function plural(n: number, one: string, many: string) {
  return n === 1 ? one : many;
}

// Notes of one name in several folders (every folder's README.md) are told apart by their folder.
function NoteFolder({ path }: { path: string }) {
  const normal = normalizePath(path);
  const slash = normal.lastIndexOf('/');
  if (slash < 0) return null;
  return <span className="qv-muted qv-note-folder">{normal.slice(0, slash)}</span>;
}

export function FilesSidebar(props: FilesSidebarProps) {
  const { entries, searchText, expanded, onExpandedChange, selectedEntry } = props;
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

  // While a filter is active every match is shown with its folders opened.
  const expandedRef = useRef(expanded);
  expandedRef.current = expanded;
  useEffect(() => {
    if (!filterActive) return;
    const notes = filteredEntries.filter((e) => e.entryType === 'markdown').map((e) => e.relativePath);
    const next = withAncestorsExpanded(expandedRef.current, notes);
    if (next !== expandedRef.current) onExpandedChange(next);
  }, [filterActive, filteredEntries, onExpandedChange]);

  const [manual, setManual] = useState<ReadonlySet<string>>(() => new Set());
  const highestNonce = useRef(props.rankedChatResetNonce);
  useEffect(() => {
    if (props.rankedChatResetNonce > highestNonce.current) {
      highestNonce.current = props.rankedChatResetNonce;
      setManual(new Set());
    }
  }, [props.rankedChatResetNonce]);

  const onRankedListChanged = props.onRankedListChanged;
  useEffect(() => onRankedListChanged(), [rankedMatches, onRankedListChanged]);

  const lastReport = useRef<string | null>(null);
  useEffect(() => {
    lastReport.current = null;
  }, [props.vaultRoot]);
  const onRankedSelectionChange = props.onRankedSelectionChange;
  useEffect(() => {
    // Paths that left the ranked list go first; the pruned selection is reported on the next run.
    const pruned = pruneSelection(manual, rankedMatches);
    if (pruned !== manual) {
      setManual(pruned);
      return;
    }
    const report = rankedSelectionReport(manual, rankedMatches);
    if (report.key === lastReport.current) return;
    lastReport.current = report.key;
    onRankedSelectionChange(report.paths, { scores: report.scores });
  }, [manual, rankedMatches, props.vaultRoot, onRankedSelectionChange]);

  const order = useMemo(() => treeOrder(entries), [entries]);
  const groups = useMemo(() => groupTreeEntries(filteredEntries, order), [filteredEntries, order]);
  const rows = useMemo(() => visibleTreeRows(groups, expanded), [groups, expanded]);
  const rootGroupEmpty = (groups.get('') ?? []).length === 0;

  const listedNotes = useMemo(() => {
    const map = new Map<string, VaultEntry>();
    for (const e of entries) if (e.entryType === 'markdown') map.set(normalizePath(e.relativePath), e);
    return map;
  }, [entries]);
  const recentNotes = useMemo(() => {
    const out: VaultEntry[] = [];
    for (const r of props.recents) {
      const entry = listedNotes.get(normalizePath(r.relativePath));
      if (entry && entry.markdownSearchable !== false && !out.includes(entry)) out.push(entry);
      if (out.length >= 5) break;
    }
    return out;
  }, [props.recents, listedNotes]);

  const filteredNoteCount = useMemo(() => filteredEntries.filter((e) => e.entryType === 'markdown').length, [filteredEntries]);
  const countBadge = filterActive
    ? { n: filteredNoteCount, tip: `${filteredNoteCount} Markdown ${plural(filteredNoteCount, 'file', 'files')} match this filter` }
    : { n: entries.length, tip: `${entries.length} items in the vault list` };

  let hint: string | null = null;
  if (filterActive) {
    if (mode === 'meaning') hint = 'Semantic mode (~): meaning-based matches in Top relevant matches. Long questions work best here.';
    else if (isNameSearchQuery(shownText))
      hint = 'Hybrid: file names, then notes where your words appear often in the text, then meaning-based matches.';
    else hint = 'Meaning-based search: longer phrases skip file-name matching; check Top relevant matches.';
  }

  const toggleManual = (path: string) =>
    setManual((current) => {
      const next = new Set(current);
      if (next.has(path)) next.delete(path);
      else next.add(path);
      return next;
    });

  const drag = props.dragState;
  // The rows are memoised, so their handlers read the current props instead of capturing them.
  const live = useRef(props);
  live.current = props;
  const rowHandlers = useMemo<TreeRowHandlers>(
    () => ({
      onPointerDown: (entry, event) => live.current.onRowPointerDown?.(entry, event),
      onClick: (entry) => {
        const p = live.current;
        if (p.consumeDragClick?.()) return;
        if (entry.entryType === 'directory') {
          const path = normalizePath(entry.relativePath);
          const next = new Set(p.expanded);
          if (next.has(path)) next.delete(path);
          else next.add(path);
          p.onExpandedChange(next);
        }
        p.onSelectEntry(entry, false);
      },
      onSetExpanded: (entry, open) => {
        const p = live.current;
        const path = normalizePath(entry.relativePath);
        if (p.expanded.has(path) === open) return;
        const next = new Set(p.expanded);
        if (open) next.add(path);
        else next.delete(path);
        p.onExpandedChange(next);
      },
      onContextMenu: (entry, event) => {
        const p = live.current;
        if (!p.onRowContextMenu) return;
        event.preventDefault();
        event.stopPropagation();
        p.onClearError();
        const path = normalizePath(entry.relativePath);
        p.onRowContextMenu(entry, entry.entryType === 'directory' ? path : parentFolder(path), event);
      },
    }),
    [],
  );
  const ownSidebarRef = useRef<HTMLElement>(null);
  const sidebarRef = props.sidebarRef ?? ownSidebarRef;

  let treeBody: ReactNode;
  if (props.loading) treeBody = <p className="qv-muted qv-tree-message">Loading…</p>;
  else if (props.error) treeBody = <p className="qv-error-text qv-tree-message">{props.error}</p>;
  else if (entries.length === 0)
    treeBody = (
      <p className="qv-muted qv-tree-message">
        No folders or <code>.md</code> files yet. Drag <code>.md</code>, <code>.txt</code>, or <code>.pdf</code> here or right-click to
        create a sub-folder.
      </p>
    );
  else if (pipeline.noMatches) {
    const shown = shownText.trim() === '' ? '…' : shownText.trim();
    const meaningHint = mode === 'meaning' || !isNameSearchQuery(shownText);
    treeBody = (
      <div className="qv-tree-message">
        <p>
          {mode === 'meaning' ? 'No semantic matches for ' : 'No matches for '}
          <strong>{shown}</strong>.
        </p>
        <p className="qv-muted">
          {meaningHint
            ? 'Try ~ with shorter keywords, Broad strictness, or index missing notes in Settings.'
            : 'Try different words, add ~ for meaning-based search, or clear the box.'}
        </p>
      </div>
    );
  } else if (rootGroupEmpty) treeBody = <p className="qv-muted qv-tree-message">Nothing to show in this folder.</p>;
  else
    treeBody = (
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
      <div className="qv-sidebar-fixed">
        <div className="qv-sidebar-actions">
          <button type="button" className="qv-button qv-sidebar-action" title="Create a new note with details and metadata" onClick={props.onNewFile}>
            <FilePlus size={15} aria-hidden="true" /> New file
          </button>
          <button
            type="button"
            className="qv-button qv-sidebar-action"
            title="Choose one Markdown or PDF from your computer → classified save (category, tags, …)"
            disabled={props.pdfChecking}
            onClick={props.onAddFile}
          >
            <Upload size={15} aria-hidden="true" /> Add file…
          </button>
          <button type="button" className="qv-button qv-sidebar-action" onClick={props.onRefresh}>
            <RefreshCw size={15} aria-hidden="true" /> Refresh
          </button>
        </div>

        <div className="qv-sidebar-heading">
          <span>Files and folders</span>
          <span className="qv-count-badge" title={countBadge.tip}>
            {countBadge.n}
          </span>
        </div>

        <div className="qv-search" data-shown-search={shownText}>
          <input
            type="search"
            className="qv-input qv-search-input"
            placeholder="Search names (≤3 words) or ~meaning…"
            title="Search names (≤3 words) or ~meaning…"
            aria-label="Filter Markdown files by file name"
            autoComplete="off"
            spellCheck={false}
            value={searchText}
            onChange={(e) => props.onSearchTextChange(e.target.value)}
          />
          {hint ? <p className="qv-muted qv-search-hint">{hint}</p> : null}
          {props.pdfChecking ? <p className="qv-muted qv-search-hint">Checking PDF…</p> : null}
          {mode === 'meaning' && pipeline.searching ? <p className="qv-muted qv-search-hint">Semantic search running…</p> : null}
          {mode === 'word' && pipeline.searching ? <p className="qv-muted qv-search-hint">Expanding with semantic matches…</p> : null}
          {pipeline.searchError ? <p className="qv-error-text qv-search-hint">{pipeline.searchError}</p> : null}
          <MeaningIndexProgress />
        </div>
      </div>

      {rankedMatches.length > 0 ? (
        <section className="qv-ranked" aria-label="Top relevant matches">
          <div className="qv-ranked-title">Top relevant matches</div>
          <div className="qv-ranked-controls">
            {STRICTNESS.map((s) => (
              <button
                key={s}
                type="button"
                className={`qv-chip${props.semanticStrictness === s ? ' qv-chip-active' : ''}`}
                aria-pressed={props.semanticStrictness === s}
                title={`Set semantic strictness: ${s}`}
                onClick={() => props.onSetSemanticStrictness(s)}
              >
                {s}
              </button>
            ))}
          </div>
          <div className="qv-ranked-controls">
            <button
              type="button"
              className="qv-chip"
              title="Select all relevant matches"
              onClick={() => setManual(new Set(rankedMatches.filter((m) => m.entry?.entryType === 'markdown').map((m) => normalizePath(m.hit.relativePath))))}
            >
              Select all
            </button>
            <button type="button" className="qv-chip" title="Clear manual selection (uses top ranked)" onClick={() => setManual(new Set())}>
              Clear
            </button>
            <button
              type="button"
              className="qv-chip qv-chip-primary"
              title="Build a prompt from selected matches: categories/tags, role, optional request, output format, then copy (and optionally save)."
              disabled={props.createPromptBusy}
              onClick={() => props.onCreatePrompt(rankedMatches, [...manual].sort())}
            >
              {props.promptCreated ? 'Created' : 'Create prompt'}
            </button>
          </div>
          <ul className="qv-ranked-list">
            {rankedMatches.map((m) => {
              if (!m.entry) return null;
              const path = normalizePath(m.hit.relativePath);
              const entry = m.entry;
              return (
                <li key={`${m.reason}:${path}`} className="qv-ranked-row">
                  <input
                    type="checkbox"
                    aria-label={`Select ${entry.name} for prompt compile`}
                    checked={manual.has(path)}
                    onChange={() => toggleManual(path)}
                  />
                  <button type="button" className="qv-ranked-open" title={entry.relativePath} onClick={() => props.onSelectEntry(entry, true)}>
                    <FileText size={14} aria-hidden="true" />
                    <span className="qv-tree-name">{entry.name}</span>
                    <NoteFolder path={entry.relativePath} />
                    <MatchReasonBadges
                      reason={m.reason}
                      score={m.hit.score}
                      semanticMode={mode === 'meaning'}
                      showMatchBadges={props.showSearchMatchBadges}
                      showDebugScores={props.showSemanticDebugScores}
                    />
                  </button>
                </li>
              );
            })}
          </ul>
        </section>
      ) : null}

      {recentNotes.length > 0 ? (
        <section className="qv-recents">
          <button type="button" className="qv-recents-toggle" aria-expanded={props.recentsOpen} onClick={props.onToggleRecents}>
            <span>Recent files</span>
            <span className="qv-count-badge">{recentNotes.length}</span>
            {props.recentsOpen ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
          </button>
          {props.recentsOpen ? (
            <ul className="qv-recents-list">
              {recentNotes.map((entry) => (
                <li key={entry.relativePath}>
                  <button type="button" className="qv-ranked-open" title={entry.relativePath} onClick={() => props.onSelectEntry(entry, true)}>
                    <FileText size={14} aria-hidden="true" />
                    <span className="qv-tree-name">{entry.name}</span>
                    <NoteFolder path={entry.relativePath} />
                  </button>
                </li>
              ))}
            </ul>
          ) : null}
        </section>
      ) : null}

      {props.titleUpdateOffer ?? null}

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
    </aside>
  );
}
