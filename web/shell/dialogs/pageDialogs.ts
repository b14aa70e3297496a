// One confirmation path in both hosts. The desktop window replaces `window.alert` and
// `window.confirm` with the native message dialog (confirm returning a promise); the loopback
// host's page gets the same here, so scripted dialog answers reach the page in both hosts and the
// front end always awaits a confirmation.
import { hasShellBridge, invoke } from '../ipc';

function desktopWindow(): boolean {
  return typeof window !== 'undefined' && window.webkit?.messageHandlers?.bridge !== undefined;
}

/** Installs the promise-returning dialogs in the loopback host's page; the desktop window has its own. */
export function installLoopbackPageDialogs(): void {
  if (typeof window === 'undefined' || desktopWindow() || !hasShellBridge()) return;
  const text = (message: unknown) => (message === undefined ? '' : String(message));
  window.alert = (message?: unknown) => {
    void invoke('plugin:dialog|message', { message: text(message) }).catch(() => undefined);
  };
  (window as unknown as { confirm: (message?: unknown) => Promise<boolean> }).confirm = (message?: unknown) =>
    invoke<string>('plugin:dialog|message', { message: text(message), buttons: 'OkCancel' }).then(
      (answer) => answer === 'Ok',
      () => false,
    );
}

/** Asks the page's confirmation and waits for it, whichever form the page's `confirm` has. */
export async function confirmInPage(message: string): Promise<boolean> {
  const answer: unknown = window.confirm(message);
  return (await answer) === true;
}
