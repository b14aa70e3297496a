// The messages of the chat on screen. A long chat opens with its newest messages, those in view
// at the end of the list, drawn before the first frame; the earlier ones are put in front of them
// a batch per later task, so that opening a chat never waits for every message's preview. Once
// all are drawn, the list is what drawing every message at once gives.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { ChatMessageBubble } from './ChatMessageBubble';
import type { ChatThreadMessage } from '../core/chatSessionModel';

/**
 * A step of the newest messages a long chat opens with: at least one message, and more while they
 * are short. Should they not fill the list, as many more steps are drawn before the first frame as
 * fill it.
 */
const STEP_CHARS = 400;
/** A step up to this long is parsed at once; a longer single message is drawn over several tasks. */
const AT_ONCE_CHARS = 2_500;
/** What each later task adds in front. */
const BATCH_CHARS = 4_000;
/** Chats up to this many messages are drawn as they always were, all at once. */
const FEW_MESSAGES = 24;
/** A send adds the user's message and the reply's placeholder; more at once is another thread. */
const MESSAGES_ADDED_BY_A_SEND = 2;

const messageChars = (m: ChatThreadMessage) => m.content.length + (m.reasoning?.length ?? 0);

/** Where the batch ends that takes messages before `end` from the back until `chars` are reached. */
export function batchStart(messages: readonly ChatThreadMessage[], end: number, chars: number): number {
  let start = end;
  let taken = 0;
  while (start > 0 && (start === end || taken + messageChars(messages[start - 1]) <= chars)) {
    start -= 1;
    taken += messageChars(messages[start]);
  }
  return start;
}

interface Drawing {
  threadKey: string | null;
  count: number;
  /** The first message drawn; those before it follow in later tasks. */
  from: number;
  /** The messages from here to the end were the first drawn and parse at once, while opening. */
  firstFrom: number | null;
}

/**
 * Where the step of messages before `end` starts that is parsed at once, or null when the step is
 * a single longer message: that one is drawn over several tasks, as any long text is.
 */
function stepAtOnce(messages: readonly ChatThreadMessage[], end: number): number | null {
  const from = batchStart(messages, end, STEP_CHARS);
  const total = messages.slice(from, end).reduce((sum, m) => sum + messageChars(m), 0);
  return from < end && total <= AT_ONCE_CHARS ? from : null;
}

function opening(threadKey: string | null, messages: readonly ChatThreadMessage[]): Drawing {
  if (messages.length <= FEW_MESSAGES) return { threadKey, count: messages.length, from: 0, firstFrom: null };
  const from = batchStart(messages, messages.length, STEP_CHARS);
  return { threadKey, count: messages.length, from, firstFrom: stepAtOnce(messages, messages.length) };
}

export interface ChatThreadProps {
  /** The chat the messages belong to: another one opens newest first again. */
  threadKey: string | null;
  messages: readonly ChatThreadMessage[];
  /** The scrolled list the messages are drawn in. */
  listRef: RefObject<HTMLElement | null>;
  generating: boolean;
  renderMarkdown: boolean;
  copiedMessageKey: string | null;
  onCopyMessage(text: string, messageKey: string): void;
}

export function ChatThread({ threadKey, messages, listRef, generating, renderMarkdown, copiedMessageKey, onCopyMessage }: ChatThreadProps) {
  const [state, setState] = useState(() => opening(threadKey, messages));
  let drawing = state;
  if (state.threadKey !== threadKey || messages.length - state.count > MESSAGES_ADDED_BY_A_SEND) {
    drawing = opening(threadKey, messages);
    setState(drawing);
  } else if (messages.length !== state.count) {
    drawing = { ...state, count: messages.length, from: Math.min(state.from, messages.length) };
    setState(drawing);
  }

  // Where the list stood before a batch was put in front, so that a reader who scrolled away from
  // the end keeps what they look at.
  const before = useRef<{ top: number; height: number; shown: number } | null>(null);
  const { from, firstFrom } = drawing;
  useEffect(() => {
    if (from === 0 && firstFrom === null) return undefined;
    const timer = setTimeout(() => {
      const list = listRef.current;
      before.current = list ? { top: list.scrollTop, height: list.scrollHeight, shown: list.clientHeight } : null;
      setState((s) => (s.threadKey === threadKey ? { ...s, from: batchStart(messages, s.from, BATCH_CHARS), firstFrom: null } : s));
    }, 0);
    return () => clearTimeout(timer);
  }, [threadKey, messages, from, firstFrom, listRef]);
  useLayoutEffect(() => {
    const list = listRef.current;
    const was = before.current;
    before.current = null;
    if (!list || !was) return;
    // Against the height the list had then: the window may have been resized since.
    const atEnd = was.height - was.top - was.shown <= 1;
    list.scrollTop = atEnd ? list.scrollHeight : was.top + (list.scrollHeight - was.height);
  }, [from, listRef]);
  // While opening, the newest messages drawn must fill the list before the first frame; a list not
  // laid out (hidden) has no height to fill.
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list || firstFrom === null || from === 0) return;
    if (list.clientHeight === 0 || list.scrollHeight > list.clientHeight) return;
    const next = stepAtOnce(messages, from);
    if (next === null) return;
    before.current = { top: list.scrollTop, height: list.scrollHeight, shown: list.clientHeight };
    setState((s) => (s.threadKey === threadKey && s.from === from ? { ...s, from: next, firstFrom: next } : s));
  }, [threadKey, messages, from, firstFrom, listRef]);

  const lastIndex = messages.length - 1;
  return (
    <>
      {messages.slice(from).map((m, shown) => {
        const i = from + shown;
        const live = generating && i === lastIndex && m.role === 'assistant';
        const reasoningBlank = (m.reasoning ?? '').trim() === '';
        return (
          <ChatMessageBubble
            key={`${i}-${m.role}`}
            messageKey={`${i}-${m.role}`}
            role={m.role}
            content={m.content}
            reasoning={m.reasoning}
            webSources={m.webSources}
            webSearchQuery={m.webSearchQuery}
            webSearchPending={m.webSearchPending}
            unfinished={m.unfinished}
            showTypingPlaceholder={live && m.content === '' && reasoningBlank}
            reasoningStreaming={live && !reasoningBlank}
            renderMarkdown={renderMarkdown}
            drawAtOnce={firstFrom !== null && i >= firstFrom}
            copiedMessageKey={copiedMessageKey}
            onCopyMessage={onCopyMessage}
          />
        );
      })}
    </>
  );
}
