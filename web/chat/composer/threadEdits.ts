// The edits a streaming reply makes to a chat's thread, each a function from one thread to the
// next; all of them touch only a trailing assistant message.
import { isEmptyPlaceholder, type ChatThreadMessage } from '../core/chatSessionModel';
import type { WebSearchEvent } from '../gateway/gatewayClient';

export type ThreadEdit = (messages: ChatThreadMessage[]) => ChatThreadMessage[];

export function appendToLast(field: 'content' | 'reasoning', text: string): ThreadEdit {
  return (messages) => {
    const last = messages[messages.length - 1];
    if (!last || last.role !== 'assistant') return messages;
    const next = messages.slice();
    next[next.length - 1] = { ...last, [field]: (last[field] ?? '') + text };
    return next;
  };
}

export function applyWebSearch(event: WebSearchEvent): ThreadEdit {
  return (messages) => {
    const last = messages[messages.length - 1];
    if (!last || last.role !== 'assistant') return messages;
    let changed: ChatThreadMessage;
    if (event.status === 'querying') changed = { ...last, webSearchPending: true, webSearchQuery: event.query };
    else if (event.status === 'done')
      changed = {
        ...last,
        webSearchPending: false,
        webSearchQuery: event.query ?? last.webSearchQuery,
        webSources: Array.isArray(event.results) ? event.results : [],
      };
    else if (event.status === 'skipped' || event.status === 'failed') changed = { ...last, webSearchPending: false };
    else return messages;
    const next = messages.slice();
    next[next.length - 1] = changed;
    return next;
  };
}

/** Marks a trailing reply that has text as one that did not come to its end. */
export function markUnfinished(messages: ChatThreadMessage[], how: 'stopped' | 'cut'): ChatThreadMessage[] {
  const last = messages[messages.length - 1];
  if (!last || last.role !== 'assistant' || last.content.trim() === '') return messages;
  const next = messages.slice();
  next[next.length - 1] = { ...last, unfinished: how };
  return next;
}

export function dropEmptyPlaceholder(messages: ChatThreadMessage[]): ChatThreadMessage[] {
  return isEmptyPlaceholder(messages[messages.length - 1]) ? messages.slice(0, -1) : messages;
}
