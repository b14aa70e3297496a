// The queue that turns PDF files into notes one classified save at a time, as a pure state
// machine: each event gives the next state and what the workspace must do. Nothing here calls a
// command or touches the page, so the page and the tests run the same rules.

export interface PdfQueueItem {
  /** Where the PDF is read from; for one dropped on a browser tab, which has no path, its name. */
  absolutePath: string;
  destParentRelative: string;
  /** The bytes of a PDF dropped on a browser tab, sent to the host in place of a path. */
  file?: Blob;
}

export interface PdfQueueState {
  items: PdfQueueItem[] | null;
  index: number;
  /** The dialog reported a save and items are left: its close runs the next step. */
  continueOnClose: boolean;
  /** Another file's dialog is open first (a text file dropped with the PDFs): its close starts the queue. */
  startOnClose: boolean;
  reading: boolean;
  /** Counts runs, so that a read answered after the queue ended or restarted is ignored. */
  run: number;
}

export type PdfQueueEffect =
  | { kind: 'read'; item: PdfQueueItem; run: number }
  | { kind: 'openDialog'; item: PdfQueueItem; text: string }
  | { kind: 'readFailed'; message: string }
  | { kind: 'ended' };

export type PdfQueueEvent =
  | { kind: 'start'; items: PdfQueueItem[]; afterDialogCloses?: boolean }
  | { kind: 'readDone'; run: number; text: string }
  | { kind: 'readFailed'; run: number; message: string }
  | { kind: 'saved' }
  | { kind: 'dialogClosed' }
  | { kind: 'vaultChanged' };

export interface PdfQueueStep {
  state: PdfQueueState;
  effects: PdfQueueEffect[];
}

export const emptyPdfQueue: PdfQueueState = {
  items: null,
  index: 0,
  continueOnClose: false,
  startOnClose: false,
  reading: false,
  run: 0,
};

export function pdfQueueActive(state: PdfQueueState): boolean {
  return state.items !== null;
}

function ended(state: PdfQueueState): PdfQueueStep {
  return {
    state: { ...emptyPdfQueue, run: state.run + 1 },
    effects: [{ kind: 'ended' }],
  };
}

function step(state: PdfQueueState): PdfQueueStep {
  if (!state.items) return ended(state);
  if (state.index >= state.items.length) return ended(state);
  const item = state.items[state.index];
  return { state: { ...state, reading: true }, effects: [{ kind: 'read', item, run: state.run }] };
}

export function pdfQueueReduce(state: PdfQueueState, event: PdfQueueEvent): PdfQueueStep {
  switch (event.kind) {
    case 'start': {
      if (state.items || event.items.length === 0) return { state, effects: [] };
      const started: PdfQueueState = {
        ...emptyPdfQueue,
        run: state.run + 1,
        items: [...event.items],
        startOnClose: event.afterDialogCloses === true,
      };
      return started.startOnClose ? { state: started, effects: [] } : step(started);
    }
    case 'readDone': {
      if (event.run !== state.run || !state.items || !state.reading) return { state, effects: [] };
      const item = state.items[state.index];
      return { state: { ...state, reading: false }, effects: [{ kind: 'openDialog', item, text: event.text }] };
    }
    case 'readFailed': {
      if (event.run !== state.run || !state.items || !state.reading) return { state, effects: [] };
      const next = step({ ...state, reading: false, index: state.index + 1 });
      return { state: next.state, effects: [{ kind: 'readFailed', message: event.message }, ...next.effects] };
    }
    case 'saved': {
      // A save from the dialog that opened ahead of the queue belongs to that other file.
      if (!state.items || state.startOnClose || state.reading) return { state, effects: [] };
      const index = state.index + 1;
      return { state: { ...state, index, continueOnClose: index < state.items.length }, effects: [] };
    }
    case 'dialogClosed': {
      if (!state.items || state.reading) return { state, effects: [] };
      if (state.startOnClose) return step({ ...state, startOnClose: false });
      if (state.continueOnClose) return step({ ...state, continueOnClose: false });
      return ended(state);
    }
    case 'vaultChanged':
      return state.items || state.reading ? ended(state) : { state, effects: [] };
  }
}
