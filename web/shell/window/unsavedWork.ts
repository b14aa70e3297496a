// Work the user would lose if the program ended now: the workspaces register what they hold,
// and the quit question and a closing browser tab ask about it first. The frame knows no
// workspace, so each one answers for itself.
export interface UnsavedWork {
  /** What is unsaved, named for the user ("Plan.md"), or null while nothing is. */
  unsavedLabel(): string | null;
  /** Saves it; true once it is saved. Work that cannot be saved (a reply still arriving) has none. */
  save?(): Promise<boolean>;
}

const registered = new Set<UnsavedWork>();

/** The returned function removes the registration. */
export function registerUnsavedWork(work: UnsavedWork): () => void {
  registered.add(work);
  return () => {
    registered.delete(work);
  };
}

export function pendingUnsavedWork(): { label: string; work: UnsavedWork }[] {
  const out: { label: string; work: UnsavedWork }[] = [];
  for (const work of registered) {
    const label = work.unsavedLabel();
    if (label !== null) out.push({ label, work });
  }
  return out;
}

/** Saves every piece that can be saved; false when any of them is not saved or cannot be. */
export async function saveUnsavedWork(pending: { work: UnsavedWork }[]): Promise<boolean> {
  for (const { work } of pending) {
    if (!work.save || !(await work.save())) return false;
  }
  return true;
}

/** Asks the browser to confirm leaving the page while there is unsaved work; the returned function stops. */
export function askBeforeLeavingPage(): () => void {
  const onBeforeUnload = (e: BeforeUnloadEvent) => {
    if (pendingUnsavedWork().length === 0) return;
    e.preventDefault();
    // Older engines wait for a return value before they ask.
    e.returnValue = '';
  };
  window.addEventListener('beforeunload', onBeforeUnload);
  return () => window.removeEventListener('beforeunload', onBeforeUnload);
}
