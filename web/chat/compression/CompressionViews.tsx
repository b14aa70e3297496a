// The compress dialog and the two long-thread notices of a chat.
import { BannerText } from '../../shell/BannerText';
import { ChatDialog } from '../workspace/ChatDialog';
import { compressMinTailChars, longThreadDialogChars } from './compression';

export function CompressDialog({ onCancel, onCompress }: { onCancel(): void; onCompress(): void }) {
  return (
    <ChatDialog layer="layer-325" titleId="qv-compress-title" title="Compress thread with LLM" onDismiss={onCancel}>
      <p className="qv-muted">
        Messages through your first user turn stay verbatim. Everything after is summarized through your Quillstack account; the reply replaces those tail turns
        as one assistant message. The button unlocks when that tail is at least {compressMinTailChars.toLocaleString()} characters (see the meter in the
        header).
      </p>
      <div className="qv-chat-dialog-actions">
        <button type="button" className="qv-button" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="qv-button qv-button-primary" onClick={onCompress}>
          Compress
        </button>
      </div>
    </ChatDialog>
  );
}

export interface LongThreadBannerProps {
  count: number;
  canCompress: boolean;
  hasCompressibleTail: boolean;
  busy: boolean;
  onCompress(): void;
  onDismiss(): void;
}

export function LongThreadBanner({ count, canCompress, hasCompressibleTail, busy, onCompress, onDismiss }: LongThreadBannerProps) {
  return (
    <div className="qv-alert qv-chat-long-banner" role="status">
      <BannerText className="qv-chat-long-banner-text">
        <p>
          <strong>Long thread</strong> — about {count.toLocaleString()} characters in this tab (message bodies only). Quillstack resends the full conversation
          on every message, so replies can get <strong>slower</strong> and less focused as older turns pile up.
          {count >= longThreadDialogChars ? ' Please compress when you can.' : ''}{' '}
          {canCompress ? (
            'Compress keeps your first user message verbatim and replaces later turns with one summary.'
          ) : hasCompressibleTail ? (
            <>
              When <strong>Compress…</strong> unlocks (meter reaches the minimum), use it to shorten the tail you send each time.
            </>
          ) : (
            <>
              After a first user message and follow-up turns, <strong>Compress…</strong> and the meter above it show when you can shrink the thread — or use{' '}
              <strong>Save to vault…</strong> to archive.
            </>
          )}
        </p>
      </BannerText>
      <div className="qv-chat-dialog-actions">
        {canCompress ? (
          <button type="button" className="qv-button" disabled={busy} onClick={onCompress}>
            Compress…
          </button>
        ) : null}
        <button type="button" className="qv-button qv-button-ghost" onClick={onDismiss}>
          Dismiss
        </button>
      </div>
    </div>
  );
}

export interface LongThreadDialogProps {
  count: number;
  canCompress: boolean;
  busy: boolean;
  onNewChat(): void;
  onNotNow(): void;
  onCompress(): void;
}

export function LongThreadDialog({ count, canCompress, busy, onNewChat, onNotNow, onCompress }: LongThreadDialogProps) {
  return (
    <ChatDialog layer="layer-324" titleId="qv-long-thread-title" title="Please compress this chat" onDismiss={onNotNow}>
      <p>
        This tab has about {count.toLocaleString()} characters of message text. On each send, Quillstack includes the whole thread (plus any attached vault
        files), so replies can get <strong>slower</strong> and the model may <strong>lose track</strong> of what still matters—old suggestions and half-finished
        ideas compete with what you want now.
      </p>
      <p>
        <strong>Compress</strong> keeps your <strong>first user message</strong> unchanged and replaces later turns with one account-backed summary. Or start a{' '}
        <strong>new chat</strong> if you are on a new topic.
      </p>
      <div className="qv-chat-dialog-actions">
        <button type="button" className="qv-button" disabled={busy} onClick={onNewChat}>
          New chat
        </button>
        <button type="button" className="qv-button qv-button-ghost" onClick={onNotNow}>
          Not now
        </button>
        {canCompress ? (
          <button type="button" className="qv-button qv-button-primary" disabled={busy} onClick={onCompress}>
            Compress…
          </button>
        ) : null}
      </div>
    </ChatDialog>
  );
}
