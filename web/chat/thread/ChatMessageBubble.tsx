// One message of the thread: role, copy button, web sources, reasoning and the text. Redrawn
// only when one of its own properties changes, so a streaming reply redraws only the last bubble.
import { memo, useEffect, useState } from 'react';
import { Copy } from 'lucide-react';
import { LazyMarkdownPreview } from '../../files/preview/LazyMarkdownPreview';
import type { WebSearchResult } from '../gateway/gatewayClient';
import { messageCopyText } from './messageViews';
import { WebSourcesBlock } from './WebSourcesBlock';

export interface ChatMessageBubbleProps {
  messageKey: string;
  role: 'user' | 'assistant';
  content: string;
  reasoning?: string;
  webSources?: WebSearchResult[];
  webSearchQuery?: string;
  webSearchPending?: boolean;
  unfinished?: 'stopped' | 'cut';
  showTypingPlaceholder: boolean;
  reasoningStreaming: boolean;
  renderMarkdown: boolean;
  /** Parse the whole text in the task that draws it (the newest messages of a chat being opened). */
  drawAtOnce?: boolean;
  copiedMessageKey?: string | null;
  onCopyMessage?(text: string, messageKey: string): void;
}

function FormattedOrPlain({ text, renderMarkdown, drawAtOnce }: { text: string; renderMarkdown: boolean; drawAtOnce?: boolean }) {
  const plain = <div className="qv-chat-plain">{text}</div>;
  // Until the formatting code has loaded (the first message after start) the text shows plain.
  if (renderMarkdown) return <LazyMarkdownPreview markdown={text} drawAtOnce={drawAtOnce} whileLoading={plain} />;
  return plain;
}

function MessageBody({
  content,
  showTypingPlaceholder,
  renderMarkdown,
  drawAtOnce,
}: Pick<ChatMessageBubbleProps, 'content' | 'showTypingPlaceholder' | 'renderMarkdown' | 'drawAtOnce'>) {
  const blank = content.trim() === '';
  if (blank && showTypingPlaceholder)
    return (
      <div className="qv-chat-typing" aria-label="Waiting for the reply">
        …
      </div>
    );
  if (blank) return null;
  return <FormattedOrPlain text={content} renderMarkdown={renderMarkdown} drawAtOnce={drawAtOnce} />;
}

function ReasoningBlock({
  reasoning,
  streaming,
  renderMarkdown,
  drawAtOnce,
}: {
  reasoning: string;
  streaming: boolean;
  renderMarkdown: boolean;
  drawAtOnce?: boolean;
}) {
  // Open while the reasoning streams, closed once it is done; the user may toggle it meanwhile.
  const [open, setOpen] = useState(streaming);
  useEffect(() => setOpen(streaming), [streaming]);
  return (
    <details className="qv-chat-reasoning" open={open} onToggle={(e) => setOpen((e.target as HTMLDetailsElement).open)}>
      <summary>Reasoning{streaming ? ' · streaming…' : ''}</summary>
      <FormattedOrPlain text={reasoning} renderMarkdown={renderMarkdown} drawAtOnce={drawAtOnce} />
    </details>
  );
}

export const ChatMessageBubble = memo(function ChatMessageBubble(props: ChatMessageBubbleProps) {
  const { role, messageKey } = props;
  const copyText = messageCopyText(props.content, props.reasoning);
  const reasoning = props.reasoning ?? '';
  const sources = props.webSources ?? [];
  return (
    <article className={`qv-chat-bubble qv-chat-bubble-${role}`} data-message-key={messageKey}>
      <header className="qv-chat-bubble-head">
        <span className="qv-chat-role">{role}</span>
        {copyText.trim() !== '' ? (
          <button
            type="button"
            className="qv-button qv-button-ghost icon-button qv-chat-copy"
            title={props.copiedMessageKey === messageKey ? 'Copied' : `Copy or save this ${role} message`}
            aria-label={`Copy or save ${role} message`}
            onClick={() => props.onCopyMessage?.(copyText, messageKey)}
          >
            <Copy size={14} aria-hidden="true" />
          </button>
        ) : null}
      </header>
      {role === 'assistant' && (props.webSearchPending || sources.length > 0) ? (
        <WebSourcesBlock query={props.webSearchQuery} sources={sources} pending={Boolean(props.webSearchPending)} />
      ) : null}
      {role === 'assistant' && reasoning.trim() !== '' ? (
        <ReasoningBlock reasoning={reasoning} streaming={props.reasoningStreaming} renderMarkdown={props.renderMarkdown} drawAtOnce={props.drawAtOnce} />
      ) : null}
      <div className="qv-chat-bubble-body">
        <MessageBody
          content={props.content}
          showTypingPlaceholder={props.showTypingPlaceholder}
          renderMarkdown={props.renderMarkdown}
          drawAtOnce={props.drawAtOnce}
        />
      </div>
      {props.unfinished ? (
        <p className="qv-chat-unfinished qv-muted">
          {props.unfinished === 'stopped' ? 'Stopped — the reply is not complete.' : 'Cut off — the reply is not complete.'}
        </p>
      ) : null}
    </article>
  );
});
