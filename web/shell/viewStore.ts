// A record React draws from through its external-store subscription. Every change makes a new
// snapshot, so a render never sees half of a change, and a step that resumes after an await
// reads the latest snapshot instead of the one of the render that started it.
import { useSyncExternalStore } from 'react';

/** Fields to set, or a function of the latest snapshot giving them. */
export type ViewChange<T> = Partial<T> | ((latest: T) => Partial<T>);

export interface ViewStore<T> {
  /** The latest snapshot; the same object until something changes. */
  current(): T;
  change(change: ViewChange<T>): void;
  subscribe(listener: () => void): () => void;
}

export function createViewStore<T extends object>(initial: T): ViewStore<T> {
  let snapshot = initial;
  const listeners = new Set<() => void>();
  return {
    current: () => snapshot,
    change(change) {
      const patch = typeof change === 'function' ? change(snapshot) : change;
      const keys = Object.keys(patch) as (keyof T)[];
      // A change that sets nothing new keeps the snapshot, so nothing is drawn again for it.
      if (keys.every((key) => Object.is(patch[key], snapshot[key]))) return;
      snapshot = { ...snapshot, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The store's snapshot, drawn again whenever it changes. */
export function useViewStore<T>(store: ViewStore<T>): T {
  return useSyncExternalStore(store.subscribe, store.current);
}
