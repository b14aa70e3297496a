// Each chat's runtime record: its thread, settings, draft and reply state. The record is the one
// home of a chat's thread and of its reply's web search, whichever chat is shown: the message list
// and the web-search line draw the record of the chat on screen through a subscription, so a reply
// streaming into a hidden chat is there the moment the chat is shown, and nothing copies a thread
// from one place to another to keep them in step. A record is never changed in place; every
// change is a new record, told to the subscribers.
import { useCallback, useSyncExternalStore } from 'react';
import type { ChatTabRuntime, ChatThreadMessage } from './chatSessionModel';
import type { WorkspaceView } from './chatWorkspaceView';
import type { WebSearchEvent } from '../gateway/gatewayClient';

export interface ChatRuntimes {
  get(id: string): ChatTabRuntime | undefined;
  set(id: string, record: ChatTabRuntime): void;
  /** Sets fields of a chat's record; a chat without one is left without one. */
  change(id: string, patch: Partial<ChatTabRuntime>): void;
  delete(id: string): void;
  values(): Iterable<ChatTabRuntime>;
  subscribe(listener: () => void): () => void;
}

export function createChatRuntimes(): ChatRuntimes {
  const records = new Map<string, ChatTabRuntime>();
  const listeners = new Set<() => void>();
  const tell = () => {
    for (const listener of [...listeners]) listener();
  };
  return {
    get: (id) => records.get(id),
    set(id, record) {
      records.set(id, record);
      tell();
    },
    change(id, patch) {
      const record = records.get(id);
      if (!record) return;
      records.set(id, { ...record, ...patch });
      tell();
    },
    delete(id) {
      if (records.delete(id)) tell();
    },
    values: () => records.values(),
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

const NO_THREAD: ChatThreadMessage[] = [];

/**
 * The chat whose thread is on screen: the active one, except while a chosen chat is being read,
 * when the chat before it stays shown until the read is in.
 */
export function shownChatId(view: Pick<WorkspaceView, 'activeId' | 'opening'>): string | null {
  return view.opening ? view.opening.prev : view.activeId;
}

interface ThreadSources {
  readonly view: WorkspaceView;
  readonly runtimes: ChatRuntimes;
}

/** The record of the chat on screen, if it has one. */
export function shownRecord(core: ThreadSources): ChatTabRuntime | undefined {
  const id = shownChatId(core.view);
  return id !== null ? core.runtimes.get(id) : undefined;
}

/** The thread on screen, read from the shown chat's record. */
export function shownThread(core: ThreadSources): ChatThreadMessage[] {
  return shownRecord(core)?.messages ?? NO_THREAD;
}

type ShownSources = ThreadSources & { readonly viewStore: { subscribe(listener: () => void): () => void } };

/** What `read` takes from the shown chat, drawn again when the shown chat or its record changes. */
function useShown<T>(core: ShownSources, read: (core: ThreadSources) => T): T {
  const subscribe = useCallback(
    (listener: () => void) => {
      const fromRecords = core.runtimes.subscribe(listener);
      const fromView = core.viewStore.subscribe(listener);
      return () => {
        fromRecords();
        fromView();
      };
    },
    [core],
  );
  return useSyncExternalStore(subscribe, () => read(core));
}

/** The thread on screen. */
export function useShownThread(core: ShownSources): ChatThreadMessage[] {
  return useShown(core, shownThread);
}

/** The web search of the shown chat's latest reply. */
export function useShownWebSearch(core: ShownSources): WebSearchEvent | null {
  return useShown(core, (sources) => shownRecord(sources)?.webSearchEvent ?? null);
}
