// The workspace's two message lines: an error and a status, each clearing itself after a while.
import { useEffect, useMemo, useState } from 'react';
import { systemErrorText } from '../vault/systemErrorText';

/** A message that clears itself after a while unless it is held. */
export function useTimedMessage(ms: number, held = false) {
  const [text, setText] = useState<string | null>(null);
  useEffect(() => {
    if (text === null || held) return;
    const timer = setTimeout(() => setText(null), ms);
    return () => clearTimeout(timer);
  }, [text, ms, held]);
  return [text, setText] as const;
}

export function useWorkspaceMessages(errorText: string | null, statusText: string | null, dismissError: () => void) {
  return useMemo(
    () =>
      errorText || statusText ? (
        <div className="qv-messages" role="status" aria-live="polite">
          {errorText ? (
            <div className="qv-message qv-message-error" role="alert">
              {/* A failed command's message may end in the system's own words; they are said as a sentence. */}
              <span>{systemErrorText(errorText)}</span>
              <button type="button" className="qv-chip" onClick={dismissError}>
                Dismiss
              </button>
            </div>
          ) : null}
          {statusText ? <div className="qv-message qv-message-status">{statusText}</div> : null}
        </div>
      ) : null,
    [errorText, statusText, dismissError],
  );
}
