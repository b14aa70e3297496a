// The badges of one ranked search row: why it matched, how strongly, and the raw score on request.
import { confidenceLevel, type MatchReason } from './searchRanking';
import '../files.css';

export interface MatchReasonBadgesProps {
  reason: MatchReason;
  score: number;
  semanticMode: boolean;
  showMatchBadges: boolean;
  showDebugScores: boolean;
}

// The colours are the style sheet's ranked-badge classes; "Similar topic" stays neutral, its
// strength badge carrying the colour.
const REASON: Record<MatchReason, { label: string; tooltip: string; className: string }> = {
  filename: { label: 'Name match', tooltip: 'Query words appear in the file or folder name', className: 'qv-ranked-badge-name' },
  content: { label: 'In note', tooltip: 'Query words appear often in the note body', className: 'qv-ranked-badge-content' },
  semantic: { label: 'Similar topic', tooltip: 'Similar meaning based on your vault index (embeddings)', className: 'qv-match-badge-neutral' },
};

export function debugScoreText(score: number, semanticMode: boolean): string {
  if (!semanticMode && score >= 0.99) return 'name';
  return score.toFixed(2);
}

export function MatchReasonBadges({ reason, score, semanticMode, showMatchBadges, showDebugScores }: MatchReasonBadgesProps) {
  if (!showMatchBadges && !showDebugScores) return null;
  let strength: { label: string; tooltip: string; kind: string } | null = null;
  if (reason === 'content') {
    strength = { label: 'Often mentioned', tooltip: 'Matched often in note body text (keyword frequency)', kind: 'content' };
  } else if (reason === 'semantic') {
    const level = confidenceLevel(score);
    strength = {
      label: level.charAt(0).toUpperCase() + level.slice(1),
      tooltip: `Similarity confidence: ${level}`,
      kind: level,
    };
  }
  return (
    <span className="qv-match-badges">
      {showMatchBadges ? (
        <>
          <span className={`qv-match-badge qv-match-badge-reason ${REASON[reason].className}`} title={REASON[reason].tooltip}>
            {REASON[reason].label}
          </span>
          {strength ? (
            <span className={`qv-match-badge qv-ranked-badge-${strength.kind}`} title={strength.tooltip}>
              {strength.label}
            </span>
          ) : null}
        </>
      ) : null}
      {showDebugScores ? <span className="qv-match-score">{debugScoreText(score, semanticMode)}</span> : null}
    </span>
  );
}
