// The "Open chats" rail beside the chat: the open sessions, tabs first, with a close button each.
import { Loader2, MessagesSquare, PanelLeftClose, X } from 'lucide-react';
import type { ChatHistorySessionSummary } from '../core/chatHistoryClient';
import { chatTabLabel, formatRailTime } from '../core/chatSessionModel';
import { chatModeLabel, normalizeChatMode } from '../settings/chatVocabulary';

export interface ChatRailProps {
  open: boolean;
  entries: ChatHistorySessionSummary[];
  listedCount: number;
  activeId: string | null;
  generatingIds: ReadonlySet<string>;
  disabled: boolean;
  onToggle(open: boolean): void;
  onOpen(id: string): void;
  onClose(id: string): void;
}

export function ChatRail({ open, entries, listedCount, activeId, generatingIds, disabled, onToggle, onOpen, onClose }: ChatRailProps) {
  if (!open) {
    return (
      <div className="qv-chat-rail qv-chat-rail-hidden">
        <button
          type="button"
          className="qv-button qv-button-ghost icon-button qv-chat-rail-show"
          title="Show open chats"
          aria-label="Show open chats"
          onClick={() => onToggle(true)}
        >
          <MessagesSquare size={18} aria-hidden="true" />
          {listedCount > 0 ? <span className="qv-chat-rail-badge">{listedCount}</span> : null}
        </button>
      </div>
    );
  }
  return (
    <nav className="qv-chat-rail" aria-label="Open chats">
      <div className="qv-chat-rail-head">
        <div>
          <h3 className="qv-chat-rail-title">Open chats</h3>
          <p className="qv-muted qv-chat-rail-note">Ephemeral drafts until you save to the vault.</p>
        </div>
        <button
          type="button"
          className="qv-button qv-button-ghost icon-button"
          title="Hide open chats"
          aria-label="Hide open chats"
          onClick={() => onToggle(false)}
        >
          <PanelLeftClose size={16} aria-hidden="true" />
        </button>
      </div>
      {entries.length === 0 ? (
        <p className="qv-muted qv-chat-rail-empty">No open chats yet. Use New chat or send a message to start one.</p>
      ) : (
        <ul className="qv-chat-rail-list">
          {entries.map((s) => {
            const label = chatTabLabel(s);
            const active = s.id === activeId;
            // The time of the chat's last message: opening it, or changing its settings, moves no time.
            const time = formatRailTime(s.lastMessageAt ?? s.createdAt);
            return (
              <li key={s.id} className={`qv-chat-rail-entry${active ? ' is-active' : ''}`} data-session-id={s.id}>
                <button type="button" className="qv-chat-rail-open" aria-current={active ? 'true' : undefined} disabled={disabled} onClick={() => onOpen(s.id)}>
                  <span className="qv-chat-rail-label">{label}</span>
                  <span className="qv-chat-rail-meta qv-muted">
                    {generatingIds.has(s.id) ? <Loader2 size={12} className="spin" aria-label="Generating" /> : null}
                    {chatModeLabel(normalizeChatMode(s.model))}
                    {' · '}
                    {time}
                  </span>
                </button>
                <button
                  type="button"
                  className="qv-button qv-button-ghost icon-button qv-chat-rail-close"
                  title="Close chat"
                  aria-label={`Close ${label}`}
                  disabled={disabled}
                  onClick={() => onClose(s.id)}
                >
                  <X size={14} aria-hidden="true" />
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </nav>
  );
}
