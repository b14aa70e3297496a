// The vault notes chosen as chat context, in the one form the chat receives them.

export type ScoreMap = Record<string, number>;

export interface RankedContext {
  paths: string[];
  scores: ScoreMap;
}

export const EMPTY_RANKED_CONTEXT: RankedContext = { paths: [], scores: {} };

function compareCodeUnits(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function normalizeRankedContext(context: RankedContext): RankedContext {
  const best = new Map<string, number>();
  for (const raw of context.paths) {
    const path = raw.trim().replace(/\\/g, '/');
    if (path === '') continue;
    const score = Object.prototype.hasOwnProperty.call(context.scores, raw) ? context.scores[raw] : 0;
    const previous = best.get(path);
    if (previous === undefined || score > previous) best.set(path, score);
  }
  const paths = [...best.keys()].sort(compareCodeUnits);
  const scores: ScoreMap = {};
  for (const path of paths) scores[path] = best.get(path)!;
  return { paths, scores };
}
