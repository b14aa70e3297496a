// Whether quick capture is shown. Asked for while an error box is open, it waits for the box to
// be closed and then opens: the user reads what went wrong first, and the capture is not lost.
import { useCallback, useState } from 'react';
import { useErrorBoxOpen } from '../shell/errorBoxes';

type QuickCaptureState = 'closed' | 'waiting' | 'open';

export function useQuickCaptureRequest() {
  const [state, setState] = useState<QuickCaptureState>('closed');
  const errorBoxOpen = useErrorBoxOpen();
  if (state === 'waiting' && !errorBoxOpen) setState('open');
  const request = useCallback(() => setState((s) => (s === 'open' ? s : 'waiting')), []);
  const close = useCallback(() => setState('closed'), []);
  return { open: state === 'open', request, close };
}
