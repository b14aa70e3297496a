// The manual selection of ranked matches and the report the chat takes from it. Pure.
import { normalizePath, type RankedMatch } from './searchRanking';

/** The scores of the ranked notes picked for the chat, by path. */
export interface RankedSelection {
  scores: Record<string, number>;
}

export interface RankedSelectionReport {
  paths: string[];
  scores: Record<string, number>;
  /** The JSON text that tells one report from another. */
  key: string;
}

export function rankedNotePaths(ranked: readonly RankedMatch[]): Set<string> {
  const paths = new Set<string>();
  for (const m of ranked) if (m.entry?.entryType === 'markdown') paths.add(normalizePath(m.hit.relativePath));
  return paths;
}

/** The selection without the paths that are no longer ranked notes; the same set when nothing went. */
export function pruneSelection(selected: ReadonlySet<string>, ranked: readonly RankedMatch[]): ReadonlySet<string> {
  const still = rankedNotePaths(ranked);
  for (const path of selected) if (!still.has(path)) return new Set([...selected].filter((p) => still.has(p)));
  return selected;
}

export function rankedSelectionReport(selected: ReadonlySet<string>, ranked: readonly RankedMatch[]): RankedSelectionReport {
  const paths = [...selected].map(normalizePath).sort();
  const scoreOf = new Map<string, number>();
  for (const m of ranked) {
    const path = normalizePath(m.hit.relativePath);
    if (!scoreOf.has(path)) scoreOf.set(path, m.hit.score);
  }
  const scores: Record<string, number> = {};
  for (const path of paths) scores[path] = scoreOf.get(path) ?? 0;
  return { paths, scores, key: JSON.stringify({ paths, scores }) };
}
