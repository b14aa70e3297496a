// Which error boxes are open: the modal boxes that tell the user something went wrong (and the
// page's own message boxes, which stand for the desktop window's native ones). A box counts while
// it is mounted; what would open over one (quick capture) waits until none is left.
import { useEffect, useSyncExternalStore } from 'react';

let open = 0;
const listeners = new Set<() => void>();

function change(by: number) {
  open += by;
  for (const listener of listeners) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

const anyOpen = () => open > 0;

/** True while at least one error box is open. */
export function useErrorBoxOpen(): boolean {
  return useSyncExternalStore(subscribe, anyOpen, anyOpen);
}

/** Counts the calling dialog as an open error box while it is mounted and `isErrorBox` holds. */
export function useCountsAsErrorBox(isErrorBox: boolean): void {
  useEffect(() => {
    if (!isErrorBox) return;
    change(1);
    return () => change(-1);
  }, [isErrorBox]);
}
