// Catalogue edits that live only on screen until their row's Save: the editors report them here,
// so the Settings dialog can ask about them before it closes and takes them away.
import { createContext, useContext, useEffect, useMemo, useRef } from 'react';

export interface UnsavedEdits {
  /** Writes the edits; false when nothing was written (the editor shows why). */
  save(): Promise<boolean>;
}

export interface UnsavedEditsRegistry {
  report(owner: symbol, edits: UnsavedEdits | null): void;
  pending(): UnsavedEdits[];
}

export const UnsavedEditsContext = createContext<UnsavedEditsRegistry | null>(null);

export function useUnsavedEditsRegistry(): UnsavedEditsRegistry {
  const owners = useRef(new Map<symbol, UnsavedEdits>()).current;
  return useMemo(
    () => ({
      report(owner, edits) {
        if (edits) owners.set(owner, edits);
        else owners.delete(owner);
      },
      pending: () => [...owners.values()],
    }),
    [owners],
  );
}

/** Reports an editor's unsaved edits to the dialog around it, if there is one. */
export function useReportUnsavedEdits(hasUnsaved: boolean, save: () => Promise<boolean>): void {
  const registry = useContext(UnsavedEditsContext);
  const owner = useRef(Symbol('catalogue editor')).current;
  const latestSave = useRef(save);
  latestSave.current = save;
  useEffect(() => {
    if (!registry) return;
    registry.report(owner, hasUnsaved ? { save: () => latestSave.current() } : null);
    return () => registry.report(owner, null);
  }, [registry, owner, hasUnsaved]);
}
