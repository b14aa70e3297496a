// The vault notes attached to the active chat. The list itself is kept by the host; every change
// is stored with the active chat and handed back to the host with each note's score.
import { useMemo } from 'react';
import { mergeContextPathLists, normalizeContextPathList } from '../core/chatSessionModel';
import type { ChatCore } from '../core/useChatCore';

export interface ChatContextFiles {
  setContextPaths(paths: readonly string[]): void;
  addContextFiles(paths: readonly string[], scores: Record<string, number>): void;
  removeContextFile(path: string): void;
  clearContext(): void;
}

const slashed = (path: string) => path.replace(/\\/g, '/');

export function chatContextFileOperations(core: ChatCore): ChatContextFiles {
  const storeContextPaths = (paths: string[]) => {
    if (core.view.activeId) core.saveSessionSettings(core.view.activeId, { contextPaths: paths });
  };

  const setContextPaths = (paths: readonly string[]) => {
    const list = normalizeContextPathList(paths);
    const known = core.host.current.rankedContextScores;
    const scores: Record<string, number> = {};
    for (const p of list) scores[p] = typeof known[p] === 'number' ? known[p] : 0;
    storeContextPaths(list);
    core.syncContextToHost(list, scores);
  };

  const addContextFiles = (paths: readonly string[], given: Record<string, number>) => {
    const { rankedContextPaths, rankedContextScores } = core.host.current;
    const list = mergeContextPathLists(rankedContextPaths, paths);
    const scores: Record<string, number> = { ...rankedContextScores };
    for (const raw of paths) {
      const path = slashed(raw.trim());
      const score = typeof given[raw] === 'number' ? given[raw] : typeof given[path] === 'number' ? given[path] : 0;
      scores[path] = Math.max(typeof scores[path] === 'number' ? scores[path] : score, score);
    }
    for (const p of list) if (typeof scores[p] !== 'number') scores[p] = 0;
    storeContextPaths(list);
    core.syncContextToHost(list, scores);
  };

  const removeContextFile = (path: string) => {
    const wanted = slashed(path.trim());
    setContextPaths(core.host.current.rankedContextPaths.filter((p) => slashed(p) !== wanted));
  };

  return { setContextPaths, addContextFiles, removeContextFile, clearContext: () => setContextPaths([]) };
}

export function useChatContextFiles(core: ChatCore): ChatContextFiles {
  return useMemo(() => chatContextFileOperations(core), [core]);
}
