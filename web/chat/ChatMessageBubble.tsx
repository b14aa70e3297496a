// One message of the thread: its role and its text. Redrawn only when one of its own properties
// changes, so a streaming reply redraws only the last bubble.
import { memo } from 'react';
import { LazyMarkdownPreview } from '../files/preview/LazyMarkdownPreview';
import type { WebSearchResult } from './gatewayClient';

export interface ChatMessageBubbleProps {
  messageKey: string;
  role: 'user' | 'assistant';
  content: string;
  reasoning?: string;
  webSources?: WebSearchResult[];
  webSearchQuery?: string;
  webSearchPending?: boolean;
  showTypingPlaceholder: boolean;
  reasoningStreaming: boolean;
  renderMarkdown: boolean;
  copiedMessageKey?: string | null;
  onCopyMessage?(text: string, messageKey: string): void;
}

function MessageBody({ content, showTypingPlaceholder, renderMarkdown }: Pick<ChatMessageBubbleProps, 'content' | 'showTypingPlaceholder' | 'renderMarkdown'>) {
  const blank = content.trim() === '';
  if (blank && showTypingPlaceholder) return <div className="qv-chat-typing" aria-label="Waiting for the reply">…</div>;
  if (blank) return null;
  if (renderMarkdown) return <LazyMarkdownPreview markdown={content} />;
  return <div className="qv-chat-plain">{content}</div>;
}

export const ChatMessageBubble = memo(function ChatMessageBubble(props: ChatMessageBubbleProps) {
  const { role } = props;
  return (
    <article className={`qv-chat-bubble qv-chat-bubble-${role}`} data-message-key={props.messageKey}>
      <header className="qv-chat-bubble-head">
        <span className="qv-chat-role">{role}</span>
      </header>
      <div className="qv-chat-bubble-body">
        <MessageBody content={props.content} showTypingPlaceholder={props.showTypingPlaceholder} renderMarkdown={props.renderMarkdown} />
      </div>
    </article>
  );
});
