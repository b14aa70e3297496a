// The current window's operations and events, as commands of the shell's window and event
// plugins. The program has one window, "main".
import { invoke, listen } from '../ipc';

export const WINDOW_LABEL = 'main';

export const WINDOW_RESIZED_EVENT = 'window://resized';
export const WINDOW_CLOSE_REQUESTED_EVENT = 'window://close-requested';

export type WindowCommand = 'minimize' | 'toggle_maximize' | 'is_maximized' | 'close' | 'destroy' | 'start_dragging';

export function windowCommand<T = null>(command: WindowCommand): Promise<T> {
  return invoke<T>(`plugin:window|${command}`, { label: WINDOW_LABEL });
}

export type Unsubscribe = () => void;

/**
 * Subscribes to an event of the current window. The shell is told through the event plugin so
 * that it knows the page listens (a listened close request is held back for the page).
 */
export async function subscribeWindowEvent<T>(event: string, handler: (payload: T) => void): Promise<Unsubscribe> {
  const stopLocal = await listen<T>(event, (e) => handler(e.payload));
  let eventId: number;
  try {
    eventId = await invoke<number>('plugin:event|listen', {
      event,
      target: { kind: 'Window', label: WINDOW_LABEL },
    });
  } catch (failure) {
    stopLocal();
    throw failure;
  }
  return () => {
    stopLocal();
    void invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
  };
}

export interface CloseRequest {
  preventDefault(): void;
}

/**
 * The close-request subscription: the page's handler runs first, and the window is destroyed
 * afterwards unless the handler asked to keep it.
 */
export function onCloseRequested(handler: (request: CloseRequest) => void | Promise<void>): Promise<Unsubscribe> {
  return subscribeWindowEvent(WINDOW_CLOSE_REQUESTED_EVENT, () => {
    let prevented = false;
    const request: CloseRequest = {
      preventDefault: () => {
        prevented = true;
      },
    };
    void (async () => {
      await handler(request);
      if (!prevented) await windowCommand('destroy');
    })().catch(() => undefined);
  });
}
