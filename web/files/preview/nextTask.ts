// Work that the parsing budget left over resumes in one later task for every waiting preview,
// each of which then draws in document order as far as the fresh budget reaches.
import { resetTaskBudget } from './markdownBlocks';

const waiting = new Set<() => void>();
let timer: ReturnType<typeof setTimeout> | null = null;

function resume() {
  timer = null;
  resetTaskBudget();
  const callbacks = [...waiting];
  waiting.clear();
  for (const callback of callbacks) callback();
}

/** Calls back in a later task; the returned function withdraws the call. */
export function afterThisTask(callback: () => void): () => void {
  waiting.add(callback);
  timer ??= setTimeout(resume, 0);
  return () => {
    waiting.delete(callback);
  };
}
