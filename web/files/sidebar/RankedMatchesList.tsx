// The sidebar's "Top relevant matches": the strictness chips, the selection the prompt is
// built from, and one row per ranked note.
import { FileText } from 'lucide-react';
import { MatchReasonBadges } from '../search/MatchReasonBadges';
import { normalizePath, type RankedMatch } from '../search/searchRanking';
import type { SemanticStrictness, VaultEntry } from '../vault/vaultTypes';
import { NoteFolder } from './NoteFolder';

const STRICTNESS: SemanticStrictness[] = ['conservative', 'balanced', 'broad'];

export interface RankedMatchesListProps {
  rankedMatches: RankedMatch[];
  semanticMode: boolean;
  semanticStrictness: SemanticStrictness;
  onSetSemanticStrictness(strictness: SemanticStrictness): void;
  manual: ReadonlySet<string>;
  onManualChange(next: ReadonlySet<string>): void;
  onToggleManual(path: string): void;
  createPromptBusy: boolean;
  promptCreated: boolean;
  onCreatePrompt(ranked: RankedMatch[], manualSelection: string[]): void;
  onSelectEntry(entry: VaultEntry, reveal: boolean): void;
  showSearchMatchBadges: boolean;
  showSemanticDebugScores: boolean;
}

export function RankedMatchesList(props: RankedMatchesListProps) {
  const { rankedMatches, manual } = props;
  return (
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
          onClick={() =>
            props.onManualChange(new Set(rankedMatches.filter((m) => m.entry?.entryType === 'markdown').map((m) => normalizePath(m.hit.relativePath))))
          }
        >
          Select all
        </button>
        <button type="button" className="qv-chip" title="Clear manual selection (uses top ranked)" onClick={() => props.onManualChange(new Set())}>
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
                onChange={() => props.onToggleManual(path)}
              />
              <button type="button" className="qv-ranked-open" onClick={() => props.onSelectEntry(entry, true)}>
                <FileText size={14} aria-hidden="true" />
                <span className="qv-tree-name">{entry.name}</span>
                <NoteFolder path={entry.relativePath} />
                <MatchReasonBadges
                  reason={m.reason}
                  score={m.hit.score}
                  semanticMode={props.semanticMode}
                  showMatchBadges={props.showSearchMatchBadges}
                  showDebugScores={props.showSemanticDebugScores}
                />
              </button>
            </li>
          );
        })}
      </ul>
    </section>
  );
}
