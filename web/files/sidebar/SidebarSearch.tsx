// The sidebar's top, which stays in place while the matches and the tree scroll under it: the
// new-note, import and refresh buttons, the count of what is listed, and the search box, which
// writes into the workspace's search store, with what the search is doing.
import { FilePlus, RefreshCw, Upload } from 'lucide-react';
import { useFilesSearchStore } from '../search/filesSearch';
import { isNameSearchQuery, type SearchMode } from '../search/searchRanking';
import { useViewStore } from '../../shell/viewStore';

export interface SidebarSearchProps {
  onNewFile(): void;
  onAddFile(): void;
  onRefresh(): void;
  pdfChecking: boolean;
  countBadge: { n: number; tip: string };
  /** The text the pipeline's view was drawn for. */
  shownText: string;
  filterActive: boolean;
  mode: SearchMode;
  searching: boolean;
  searchError: string | null;
}

function searchHint(filterActive: boolean, mode: SearchMode, shownText: string): string | null {
  if (!filterActive) return null;
  if (mode === 'meaning') return 'Semantic mode (~): meaning-based matches in Top relevant matches. Long questions work best here.';
  if (isNameSearchQuery(shownText)) return 'Hybrid: file names, then notes where your words appear often in the text, then meaning-based matches.';
  return 'Meaning-based search: longer phrases skip file-name matching; check Top relevant matches.';
}

export function SidebarSearch(props: SidebarSearchProps) {
  const { mode, searching } = props;
  const search = useFilesSearchStore();
  const text = useViewStore(search).text;
  const hint = searchHint(props.filterActive, mode, props.shownText);
  return (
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
        <span className="qv-count-badge" title={props.countBadge.tip}>
          {props.countBadge.n}
        </span>
      </div>

      <div className="qv-search" data-shown-search={props.shownText}>
        <input
          type="search"
          className="qv-input qv-search-input"
          placeholder="Search names (≤3 words) or ~meaning…"
          title="Search names (≤3 words) or ~meaning…"
          aria-label="Filter Markdown files by file name"
          autoComplete="off"
          spellCheck={false}
          value={text}
          onChange={(e) => search.change({ text: e.target.value })}
        />
        {hint ? <p className="qv-muted qv-search-hint">{hint}</p> : null}
        {props.pdfChecking ? <p className="qv-muted qv-search-hint">Checking PDF…</p> : null}
        {mode === 'meaning' && searching ? <p className="qv-muted qv-search-hint">Semantic search running…</p> : null}
        {mode === 'word' && searching ? <p className="qv-muted qv-search-hint">Expanding with semantic matches…</p> : null}
        {props.searchError ? <p className="qv-error-text qv-search-hint">{props.searchError}</p> : null}
      </div>
    </div>
  );
}
