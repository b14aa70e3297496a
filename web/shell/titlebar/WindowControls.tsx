import { useEffect, useState } from 'react';
import { Maximize2, Minimize2, Minus, X } from 'lucide-react';
import { subscribeWindowEvent, windowCommand, WINDOW_RESIZED_EVENT, type Unsubscribe } from '../window/windowApi';

const ICON = { size: 14, strokeWidth: 2, 'aria-hidden': true } as const;

export function WindowControls() {
  const [maximized, setMaximized] = useState(false);

  useEffect(() => {
    let unmounted = false;
    let unsubscribe: Unsubscribe | undefined;
    const query = () =>
      windowCommand<boolean>('is_maximized').then((value) => {
        if (!unmounted) setMaximized(Boolean(value));
      });
    query()
      .then(() => (unmounted ? undefined : subscribeWindowEvent(WINDOW_RESIZED_EVENT, () => void query().catch(() => undefined))))
      .then((stop) => {
        if (!stop) return;
        if (unmounted) stop();
        else unsubscribe = stop;
      })
      .catch(() => undefined);
    return () => {
      unmounted = true;
      unsubscribe?.();
    };
  }, []);

  const fire = (command: 'minimize' | 'toggle_maximize' | 'close') => () => void windowCommand(command).catch(() => undefined);

  return (
    <div className="qv-window-controls" role="group" aria-label="Window controls">
      <button type="button" className="qv-window-control" aria-label="Minimize window" title="Minimize" onClick={fire('minimize')}>
        <Minus {...ICON} />
      </button>
      <button
        type="button"
        className="qv-window-control"
        aria-label={maximized ? 'Restore window' : 'Maximize window'}
        title={maximized ? 'Restore' : 'Maximize'}
        onClick={fire('toggle_maximize')}
      >
        {maximized ? <Minimize2 {...ICON} /> : <Maximize2 {...ICON} />}
      </button>
      <button type="button" className="qv-window-control qv-window-control-close" aria-label="Close window" title="Close" onClick={fire('close')}>
        <X {...ICON} />
      </button>
    </div>
  );
}
